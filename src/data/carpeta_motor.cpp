/*
 * Checks that no other user could change what the embedded engine loads from, or writes to, its
 * configuration folder. revisarCarpetaMotor checks the folders above the root first, then the
 * root, firebird.conf, intl and plugins with their entries, and last the lock folder and its
 * files, stopping at the first problem. Each check gives a CarpetaInsegura holding the path, a
 * cause and a shell command that corrects it, or an empty one when nothing is wrong.
 * mensajeCarpetaInsegura turns that result into the text shown to the user.
 */
#include "data/carpeta_motor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {
namespace {

// lstat does not follow a symbolic link, so revisar sees the link itself and can refuse it.
bool lstatDe(const QString& path, struct stat& st) { return ::lstat(QFile::encodeName(path).constData(), &st) == 0; }

// Running as root, the engine hands its lock files to the "firebird" user of the server package.
bool duenoAceptado(uid_t dueno, bool archivoDeBloqueo) {
    if (dueno == ::geteuid() || dueno == 0) return true;
    if (!archivoDeBloqueo || ::geteuid() != 0) return false;
    const passwd* fb = ::getpwnam("firebird");
    // When no "firebird" user exists, getpwnam gives null and no other owner is accepted.
    return fb && fb->pw_uid == dueno;
}

QString usuario() {
    const passwd* pw = ::getpwuid(::geteuid());
    // Without a passwd entry, the numeric uid goes into the chown command.
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

CarpetaInsegura falla(const QString& ruta, const QString& causa, const QString& arreglo) {
    return CarpetaInsegura{QDir::toNativeSeparators(ruta), causa, arreglo};
}

// One folder or file. `escrituraAjenaPermitida`: the engine's own lock files are 0660.
CarpetaInsegura revisar(const QString& ruta, bool carpeta, bool archivoDeBloqueo = false) {
    struct stat st {};
    // A path that cannot be read, such as a missing file, is not reported.
    if (!lstatDe(ruta, st)) return {};
    const QString comillas = QLatin1Char('"') + ruta + QLatin1Char('"');
    if (S_ISLNK(st.st_mode))
        return falla(ruta, QStringLiteral("es un enlace a otro lugar"), QStringLiteral("rm %1").arg(comillas));
    // Example: a plain file where a folder is expected, or a FIFO where a file is expected, is
    // refused and the command offered is rm -r.
    if (carpeta != S_ISDIR(st.st_mode) || (!carpeta && !S_ISREG(st.st_mode)))
        return falla(ruta, carpeta ? QStringLiteral("no es una carpeta") : QStringLiteral("no es un archivo comun"),
                     QStringLiteral("rm -r %1").arg(comillas));
    if (!duenoAceptado(st.st_uid, archivoDeBloqueo))
        return falla(ruta, QStringLiteral("pertenece a otro usuario"),
                     carpeta ? QStringLiteral("chown -R %1 %2").arg(usuario(), comillas)
                             : QStringLiteral("rm %1").arg(comillas));
    // Lock files are excused from the write check.
    if (!archivoDeBloqueo && (st.st_mode & (S_IWGRP | S_IWOTH)))
        return falla(ruta, QStringLiteral("otros usuarios pueden escribir alli"),
                     QStringLiteral("chmod go-w %1").arg(comillas));
    return {};
}

// The folders above: another user who may rename an entry of one of them could put a folder
// of his in the place of ours. A sticky folder (/tmp) lets only the owner rename.
CarpetaInsegura revisarSuperiores(const QString& ruta) {
    QString existente = QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
    while (!QFileInfo::exists(existente) && existente != QLatin1String("/")) existente = QFileInfo(existente).path();
    QString actual = QFileInfo(existente).canonicalFilePath();
    if (actual.isEmpty()) return {};
    for (;;) {
        const QString padre = QFileInfo(actual).path();
        if (padre == actual) break;
        actual = padre;
        struct stat st {};
        // A parent that cannot be read is skipped and the climb goes on.
        if (!lstatDe(actual, st)) continue;
        const QString comillas = QLatin1Char('"') + actual + QLatin1Char('"');
        if (!duenoAceptado(st.st_uid, false))
            return falla(actual, QStringLiteral("pertenece a otro usuario"),
                         QStringLiteral("chown %1 %2").arg(usuario(), comillas));
        // Example: /tmp with mode 1777 passes because of its sticky bit, while a 0777 folder
        // without that bit fails.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return falla(actual, QStringLiteral("otros usuarios pueden escribir alli"),
                         QStringLiteral("chmod go-w %1").arg(comillas));
    }
    return {};
}

}  // namespace

CarpetaInsegura revisarCarpetaMotor(const QString& rootFolder) {
    const QString raiz = QDir::cleanPath(QFileInfo(rootFolder).absoluteFilePath());
    CarpetaInsegura c = revisarSuperiores(raiz);
    if (!c.vacio()) return c;
    // An existing root is followed to its real folder, so the checks below look at what a link
    // points to.
    const QString real = QFileInfo(raiz).exists() ? QFileInfo(raiz).canonicalFilePath() : raiz;
    if (!(c = revisar(real, true)).vacio()) return c;
    const QDir r(real);
    if (!(c = revisar(r.filePath("firebird.conf"), false)).vacio()) return c;
    for (const char* sub : {"intl", "plugins"}) {
        const QString carpeta = r.filePath(QLatin1String(sub));
        if (!(c = revisar(carpeta, true)).vacio()) return c;
        for (const QFileInfo& f :
             QDir(carpeta).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            if (!(c = revisar(f.filePath(), f.isDir() && !f.isSymLink())).vacio()) return c;
    }
    const QString bloqueos = r.filePath(QStringLiteral("lock"));
    if (!(c = revisar(bloqueos, true)).vacio()) return c;
    for (const QFileInfo& f :
         QDir(bloqueos).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!(c = revisar(f.filePath(), false, true)).vacio()) return c;
    return {};
}

QString mensajeCarpetaInsegura(const CarpetaInsegura& c) {
    return QStringLiteral(
               "El programa no usa la carpeta del motor de la Base de Datos:\n%1\n"
               "porque %2: otro usuario de esta computadora podria poner alli codigo que el "
               "programa ejecutaria, o hacerle escribir sobre sus archivos.\n\n"
               "Para corregirlo, ejecute (como el dueno de la carpeta o como administrador):\n%3\n"
               "y vuelva a abrir el programa.")
        .arg(c.ruta, c.causa, c.arreglo);
}

}  // namespace db
