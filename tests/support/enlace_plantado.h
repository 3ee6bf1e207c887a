#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/stat.h>
#include <unistd.h>

// What another user of a shared computer can leave in a folder the program writes to: a
// link at the name the program is about to write, pointing at a file of theirs (or at the
// clerk's database). As root the victim and the link are handed to another user (nobody,
// 65534), as that user would have made them; otherwise they stay the test's own, which still
// shows whether the link is followed.
namespace enlace {

inline constexpr uid_t kOtroUsuario = 65534;

struct Plantado {
    QString enlace;   // where the link lies: the name the program writes
    QString victima;  // what it points at
    QByteArray contenido;
    bool ajeno = false;  // handed to another user
};

inline Plantado plantar(const QString& donde, const QString& victima,
                        const QByteArray& contenido = "datos de otra persona, no se tocan") {
    Plantado p{donde, victima, contenido, false};
    QFile f(victima);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(contenido);
    f.close();
    // A fixture that could not plant its link would let every check below pass for nothing.
    if (::symlink(QFile::encodeName(victima).constData(), QFile::encodeName(donde).constData()) != 0)
        qFatal("no se pudo plantar el enlace %s", qPrintable(donde));
    if (::geteuid() == 0)
        p.ajeno = ::lchown(QFile::encodeName(victima).constData(), kOtroUsuario, kOtroUsuario) == 0 &&
                  ::lchown(QFile::encodeName(donde).constData(), kOtroUsuario, kOtroUsuario) == 0;
    return p;
}

// The victim as it was: same bytes, same owner.
inline bool intacta(const Plantado& p) {
    QFile f(p.victima);
    if (!f.open(QIODevice::ReadOnly) || f.readAll() != p.contenido) return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(p.victima).constData(), &st) != 0) return false;
    return !p.ajeno || st.st_uid == kOtroUsuario;
}

// A plain file (not a link) of this process's user, readable by that user only.
inline bool archivoPropio(const QString& ruta) {
    struct stat st {};
    if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0600;
}

}  // namespace enlace
