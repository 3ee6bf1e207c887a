#include "plataforma/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The byte the programs lock in the database file: far beyond any page, so that no reader of
// the file's own byte ranges can ever meet it.
constexpr off_t kByteDelBloqueo = INT64_MAX - 1;

// Locks the byte in the file open on `fd`; false when another open description holds it.
bool bloquearByte(int fd) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kByteDelBloqueo;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

const char* sistemaDeRed(unsigned long fType) {
    struct Tipo {
        std::uint32_t magic;
        const char* nombre;
    };
    static const Tipo kRed[] = {
        {0x6969, "NFS"},      {0x517B, "SMB/CIFS"},  {0xFF534D42, "SMB/CIFS"}, {0xFE534D42, "SMB/CIFS"},
        {0x65735546, "FUSE"}, {0x564C, "NCP"},       {0x73757245, "Coda"},     {0x5346414F, "AFS"},
        {0x6B414653, "AFS"},  {0x01021997, "9P"},    {0x00C36400, "Ceph"},     {0x0BD00BD0, "Lustre"},
        {0x01161970, "GFS2"}, {0x7461636F, "OCFS2"},
    };
    // The magic numbers are 32 bits; some systems give them sign-extended.
    const auto magic = std::uint32_t(fType & 0xFFFFFFFFu);
    for (const Tipo& t : kRed)
        if (t.magic == magic) return t.nombre;
    return nullptr;
}

QString sistemaDeRedDe(const QString& databaseFile) {
    const QFileInfo base(databaseFile);
    const QString donde = base.exists() ? base.absoluteFilePath() : base.absolutePath();
    struct statfs fs = {};
    if (::statfs(QFile::encodeName(donde).constData(), &fs) != 0) return QString();
    const char* nombre = sistemaDeRed(static_cast<unsigned long>(fs.f_type));
    return nombre ? QString::fromLatin1(nombre) : QString();
}

QString motivoBaseEnRed(const QString& databaseFile) {
    const QString red = sistemaDeRedDe(databaseFile);
    if (red.isEmpty()) return QString();
    return QStringLiteral(
               "La Base de Datos esta en una carpeta de red (%1):\n%2\n\n"
               "El programa no la abre desde alli: dos computadoras que escriben el mismo "
               "archivo a la vez lo corrompen, y una no ve el bloqueo de la otra.\n"
               "Copie la Base de Datos a un disco de esta computadora, o, para compartirla "
               "entre varias computadoras, instalela en un servidor Firebird de la oficina.")
        .arg(red, QDir::toNativeSeparators(QFileInfo(databaseFile).absoluteFilePath()));
}

QString BloqueoBase::archivoDe(const QString& databaseFile) {
    // One database, one lock, however its name was written: through a link, relative to the
    // current folder, with "..".
    const QFileInfo base(databaseFile);
    QString real = base.canonicalFilePath();
    if (real.isEmpty()) {
        // Not there yet (a first start creates it): the real folder and the name it will have.
        const QString carpeta = base.absoluteDir().canonicalPath();
        real =
            carpeta.isEmpty() ? QDir::cleanPath(base.absoluteFilePath()) : carpeta + QLatin1Char('/') + base.fileName();
    }
    return real + QStringLiteral(".lock");
}

BloqueoBase::BloqueoBase(const QString& databaseFile) : base_(databaseFile), archivo_(archivoDe(databaseFile)) {
    // Close-on-exec: a tool started by the program (gbak) must not keep the lock alive.
    // O_NOFOLLOW: a link planted at the name fails here instead of leading to another file;
    // O_NONBLOCK: a planted FIFO or device does not hold the start.
    fd_ = ::open(QFile::encodeName(archivo_).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        if (errno == ELOOP) {
            inseguro_ = QStringLiteral("es un enlace a otro archivo");
            estado_ = Estado::Inseguro;
        } else {
            estado_ = Estado::SinArchivo;
        }
        return;
    }
    // What was opened is checked before anything is written into it: a hard link to a file of
    // the user is a second name of that file.
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        inseguro_ = QStringLiteral("no se pudo revisar");
    else if (!S_ISREG(st.st_mode))
        inseguro_ = QStringLiteral("no es un archivo comun");
    else if (st.st_uid != ::geteuid())
        inseguro_ = QStringLiteral("pertenece a otro usuario");
    else if (st.st_nlink != 1)
        inseguro_ = QStringLiteral("es otro nombre (un enlace duro) de otro archivo");
    if (!inseguro_.isEmpty()) {
        estado_ = Estado::Inseguro;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        estado_ = Estado::EnUso;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    estado_ = Estado::Tomado;
    if (!tomarArchivoDeLaBase() && estado_ == Estado::EnUso) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Who holds it, for a person looking at the folder; the lock itself is the flock.
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd_, pid.constData(), size_t(pid.size()), 0);
    }
}

BloqueoBase::~BloqueoBase() {
    // Closing the last descriptor of each releases its lock.
    if (fdBase_ >= 0) ::close(fdBase_);
    if (fd_ >= 0) ::close(fd_);
}

bool BloqueoBase::tomarArchivoDeLaBase() {
    if (fdBase_ >= 0) return true;
    // O_NOFOLLOW is not wanted: a link to the database is just another of its names.
    const int fd = ::open(QFile::encodeName(base_).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;  // not there yet: the lock file beside it guards the first start
    if (!bloquearByte(fd)) {
        // Held by a program that opened the same file under another name.
        ::close(fd);
        estado_ = Estado::EnUso;
        return false;
    }
    fdBase_ = fd;
    return true;
}

QString BloqueoBase::mensaje() const {
    switch (estado_) {
        case Estado::Tomado:
            return QString();
        case Estado::EnUso:
            return QStringLiteral(
                "El programa ya esta abierto con esta Base de Datos.\n"
                "Cierre la otra ventana del programa antes de abrirlo nuevamente.");
        case Estado::Inseguro:
            return QStringLiteral(
                       "El archivo de bloqueo de la Base de Datos %1:\n%2\n\n"
                       "El programa no lo usa: otro usuario pudo haberlo puesto alli para que el programa "
                       "escriba sobre otro archivo.\n"
                       "Borre ese archivo y vuelva a abrir el programa.")
                .arg(inseguro_, QDir::toNativeSeparators(archivo_));
        case Estado::SinArchivo:
            break;
    }
    return QStringLiteral("No se pudo crear el archivo de bloqueo de la Base de Datos:\n%1")
        .arg(QDir::toNativeSeparators(archivo_));
}
