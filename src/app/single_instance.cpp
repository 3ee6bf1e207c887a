#include "app/single_instance.h"

#include <QApplication>
#include <QDialog>
#include <cstdio>

#include "app/backup.h"
#include "app/menu.h"
#include "modal/modal.h"
#include "union/exportfile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString BloqueoBase::archivoDe(const QString& databaseFile) {
    // One database, one lock, however its name was written: through a link, relative to the
    // current folder, with "..".
    const QFileInfo base(databaseFile);
    QString real = base.canonicalFilePath();
    if (real.isEmpty()) {
        // Not there yet (a first start creates it): the real folder and the name it will have.
        const QString carpeta = base.absoluteDir().canonicalPath();
        real = carpeta.isEmpty() ? QDir::cleanPath(base.absoluteFilePath())
                                 : carpeta + QLatin1Char('/') + base.fileName();
    }
    return real + QStringLiteral(".lock");
}

BloqueoBase::BloqueoBase(const QString& databaseFile) : archivo_(archivoDe(databaseFile)) {
    // Close-on-exec: a tool started by the program (gbak) must not keep the lock alive.
    fd_ = ::open(QFile::encodeName(archivo_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        estado_ = Estado::SinArchivo;
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        estado_ = Estado::EnUso;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    estado_ = Estado::Tomado;
    // Who holds it, for a person looking at the folder; the lock itself is the flock.
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd_, pid.constData(), size_t(pid.size()), 0);
    }
}

BloqueoBase::~BloqueoBase() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the flock
}

QString BloqueoBase::mensaje() const {
    switch (estado_) {
    case Estado::Tomado:
        return QString();
    case Estado::EnUso:
        return QStringLiteral("El programa ya esta abierto con esta Base de Datos.\n"
                              "Cierre la otra ventana del programa antes de abrirlo nuevamente.");
    case Estado::SinArchivo:
        break;
    }
    return QStringLiteral("No se pudo crear el archivo de bloqueo de la Base de Datos:\n%1")
        .arg(QDir::toNativeSeparators(archivo_));
}

std::unique_ptr<BloqueoBase> tomarBaseLocal(const QString& databaseFile, const QString& backupFolder,
                                            const QString& exportFolder) {
    auto bloqueo = std::make_unique<BloqueoBase>(databaseFile);
    if (bloqueo->estado() != BloqueoBase::Estado::Tomado) {
        std::fprintf(stderr, "%s\n", bloqueo->mensaje().toLocal8Bit().constData());
        modal::error(nullptr, bloqueo->mensaje());
        return nullptr;
    }
    backup::limpiarRestos(databaseFile, backupFolder);
    envio::limpiarProvisoriosExporta(exportFolder);
    return bloqueo;
}

void salirPorSenal() {
    if (Fmenu) {
        Fmenu->salirPorSenal();
        return;
    }
    if (auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialogo->done(QDialog::Rejected);
    QCoreApplication::exit(0);
}
