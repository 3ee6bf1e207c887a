#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A small file system that fills up: a tmpfs of a few hundred kilobytes mounted over a
// temporary folder, for failures that only a full disk gives. Mounting needs root and the
// right to mount; where there is none, montado() is false and porQueNo() says why, for the
// test's skip note. Unmounted (lazily, so a file still open does not keep it) when destroyed.
class DiscoChico {
public:
    explicit DiscoChico(int kilobytes = 256) {
        if (!dir_.isValid()) {
            motivo_ = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray opciones = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, opciones.constData()) != 0) {
            motivo_ = QStringLiteral("cannot mount a tmpfs here (%1): needs root with mount rights")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        montado_ = true;
    }
    ~DiscoChico() {
        if (montado_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    DiscoChico(const DiscoChico&) = delete;
    DiscoChico& operator=(const DiscoChico&) = delete;

    bool montado() const { return montado_; }
    const QString& porQueNo() const { return motivo_; }
    QString ruta() const { return dir_.path(); }
    QString filePath(const QString& nombre) const { return QDir(dir_.path()).filePath(nombre); }

    // Writes a filler file until the system says there is no space left, leaving `libre`
    // bytes (rounded to whole blocks) free. True when the disk did fill.
    bool llenar(qint64 libre = 0) {
        const QByteArray relleno = QFile::encodeName(filePath(QStringLiteral("relleno")));
        const int fd = ::open(relleno.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const QByteArray bloque(4096, 'x');
        bool lleno = false;
        for (;;) {
            const ssize_t n = ::write(fd, bloque.constData(), size_t(bloque.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n < bloque.size()) {
                lleno = n >= 0 || errno == ENOSPC;
                break;
            }
        }
        if (lleno && libre > 0) {
            const off_t tam = ::lseek(fd, 0, SEEK_END);
            lleno = ::ftruncate(fd, tam > libre ? tam - libre : 0) == 0;
        }
        ::close(fd);
        return lleno;
    }

private:
    QTemporaryDir dir_;
    bool montado_ = false;
    QString motivo_;
};
