/*
 * Writes files that hold personal data so only their owner can read them: owner-only folders and
 * files, detection of copies left by processes that have died, and atomic replacement of a file.
 * EscrituraSegura creates a new temporary file with O_EXCL and O_NOFOLLOW and wraps its descriptor
 * in Dispositivo, which keeps the errno of the first failed write. The calls go in order: escribir
 * or dispositivo(), then terminar (fsync and close), then confirmar (rename over the final name).
 * Until confirmar succeeds, the destructor removes the temporary file. escribirPorNombre does the
 * same for writers that need a file name, inside a folder made by carpetaTemporal.
 */
#include "plataforma/archivo_privado.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plataforma/error_escritura.h"

namespace privado {

namespace {
constexpr QFileDevice::Permissions kSoloDueno = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kCarpetaDueno = kSoloDueno | QFileDevice::ExeOwner;
}  // namespace

// Parents are created first by recursion, which stops at the root, where path() returns the same
// path: "/a/b" recurses to "/a", then to "/", which is already a folder.
bool crearCarpeta(const QString& carpeta) {
    if (carpeta.isEmpty()) return false;
    const QString absoluta = QDir::cleanPath(QFileInfo(carpeta).absoluteFilePath());
    if (QFileInfo(absoluta).isDir()) return true;
    const QString padre = QFileInfo(absoluta).path();
    if (padre != absoluta && !crearCarpeta(padre)) return false;
    // A failed mkdir still succeeds when the folder now exists, for example when another process
    // made it in between.
    if (!QDir().mkdir(absoluta, kCarpetaDueno)) return QFileInfo(absoluta).isDir();
    return true;
}

bool abrir(QFile& archivo, QIODevice::OpenMode modo) {
    if (!archivo.open(modo, kSoloDueno)) return false;
    // The permission argument of open applies only when the file is created, so setPermissions
    // narrows an existing file as well.
    return archivo.setPermissions(kSoloDueno);
}

bool restringir(const QString& archivo) { return QFile::setPermissions(archivo, kSoloDueno); }

// With mask 077, a file requested at 0666 is created at 0600.
void umaskPrivada() { ::umask(077); }

bool procesoVivo(qint64 pid) {
    if (pid <= 0) return false;
    // Signal 0 checks only that the process exists; EPERM means it exists but belongs to another
    // user. Zero and negative pids are rejected because kill treats them as process groups.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QStringList dejadosPorMuertos(const QString& carpeta, const QString& patron,
                              const std::function<std::optional<qint64>(const QString&)>& pidDe,
                              const std::function<bool(qint64)>& vivo, QDir::Filters filtros) {
    QStringList out;
    if (carpeta.isEmpty()) return out;
    const QDir dir(carpeta);
    for (const QString& name : dir.entryList({patron}, filtros)) {
        const std::optional<qint64> pid = pidDe(name);
        // Names from which pidDe reads no pid are skipped.
        if (pid && !vivo(*pid)) out << dir.filePath(name);
    }
    return out;
}

namespace {

QByteArray nombreDeSistema(const QString& ruta) { return QFile::encodeName(ruta); }

QString textoDeError(int numero) { return QString::fromLocal8Bit(std::strerror(numero)); }

// Flushes a folder's entries, so that a rename survives a power cut. A failure here costs
// durability only, not the file: it is not reported.
void sincronizarCarpeta(const QString& carpeta) {
    // O_DIRECTORY makes the open fail when the path is not a folder.
    const int fd = ::open(nombreDeSistema(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// An unbuffered device over the temporary file's descriptor that keeps the errno of its
// first failed write (QFile keeps only a text).
class EscrituraSegura::Dispositivo : public QIODevice {
public:
    // Unbuffered, so every write reaches writeData, and a failure surfaces in the write call that
    // caused it.
    explicit Dispositivo(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    ~Dispositivo() override { cerrarDescriptor(); }

    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override {
        // A failed seek stores its errno and reports false.
        if (fd_ < 0 || ::lseek(fd_, off_t(pos), SEEK_SET) < 0) return recordar(errno);
        return QIODevice::seek(pos);
    }
    int fd() const { return fd_; }
    int error() const { return error_; }
    // Closes the descriptor; the errno of a failed close (NFS reports a full disk there).
    int cerrarDescriptor() {
        if (fd_ < 0) return 0;
        const int r = ::close(fd_);
        fd_ = -1;
        QIODevice::close();
        // fd_ is cleared before the result is checked, so the descriptor is never closed twice;
        // EINTR counts as success.
        return r == 0 || errno == EINTR ? 0 : errno;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        qint64 hecho = 0;
        while (hecho < len) {
            // Loops over partial writes. A return of 0 means no progress and is recorded as
            // ENOSPC.
            const ssize_t n = ::write(fd_, data + hecho, size_t(len - hecho));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                recordar(n < 0 ? errno : ENOSPC);
                return -1;
            }
            hecho += n;
        }
        return hecho;
    }

private:
    bool recordar(int numero) {
        // Only the first errno is kept, so the original cause is what gets reported.
        if (error_ == 0) error_ = numero;
        setErrorString(textoDeError(numero));
        return false;
    }
    int fd_;
    int error_ = 0;
};

QString nombreTemporal(const QString& rutaFinal, qint64 pid, quint32 serie) {
    // "/d/a.pdf", pid 1234 and serie 7 give "/d/a.pdf.1234-7.tmp".
    return QStringLiteral("%1.%2-%3.tmp").arg(rutaFinal).arg(pid).arg(serie);
}

EscrituraSegura::EscrituraSegura(const QString& rutaFinal, const std::function<quint32()>& serie) : final_(rutaFinal) {
    const qint64 pid = QCoreApplication::applicationPid();
    // An unguessable name, and one that exists (a planted file or link) is never opened: the
    // next one is tried.
    for (int intento = 0; intento < 100; ++intento) {
        temporal_ = nombreTemporal(final_, pid, serie ? serie() : QRandomGenerator::system()->generate());
        const int fd =
            ::open(nombreDeSistema(temporal_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            dispositivo_ = std::make_unique<Dispositivo>(fd);
            return;
        }
        if (errno != EEXIST) fallar("No se pudo crear el archivo", errno);
    }
    fallar("No se pudo crear el archivo", EEXIST);
}

EscrituraSegura::~EscrituraSegura() {
    // This also runs during unwinding after a throw, so a failed write never leaves its temporary
    // file behind.
    if (!confirmada_) descartar();
}

QIODevice& EscrituraSegura::dispositivo() { return *dispositivo_; }

bool EscrituraSegura::abierta() const { return dispositivo_ && dispositivo_->fd() >= 0; }

void EscrituraSegura::fallar(const char* que, int numero) {
    throw ErrorDeEscritura(QStringLiteral("%1 %2: %3").arg(QString::fromUtf8(que), final_, textoDeError(numero)),
                           numero);
}

void EscrituraSegura::escribir(const QByteArray& datos) {
    if (!abierta()) fallar("No se pudo escribir en el archivo", EBADF);
    // write returns less than the full size on a failure; error() supplies the errno that
    // Dispositivo kept.
    if (dispositivo_->write(datos) != datos.size()) fallar("No se pudo escribir en el archivo", dispositivo_->error());
}

void EscrituraSegura::terminar() {
    // Repeated calls do nothing, so confirmar can follow an explicit terminar.
    if (terminada_) return;
    if (!abierta()) fallar("No se pudo completar el archivo", EBADF);
    if (dispositivo_->error() != 0) fallar("No se pudo completar el archivo", dispositivo_->error());
    // EINVAL means the descriptor does not support syncing; it is ignored.
    if (::fsync(dispositivo_->fd()) != 0 && errno != EINVAL) fallar("No se pudo completar el archivo", errno);
    if (const int numero = dispositivo_->cerrarDescriptor()) fallar("No se pudo completar el archivo", numero);
    terminada_ = true;
}

void EscrituraSegura::confirmar() {
    if (confirmada_) return;
    terminar();
    // rename replaces whatever is at the final name (a link included) without following it.
    if (::rename(nombreDeSistema(temporal_).constData(), nombreDeSistema(final_).constData()) != 0)
        fallar("No se pudo guardar el archivo", errno);
    // The flag is set before the folder sync, whose failure is not reported, so the destructor
    // leaves the renamed file in place.
    confirmada_ = true;
    sincronizarCarpeta(QFileInfo(final_).absolutePath());
}

void EscrituraSegura::descartar() noexcept {
    // Nothing is removed after confirmation (the temporary name is gone), or when the device is
    // already released.
    if (confirmada_ || temporal_.isEmpty() || !dispositivo_) return;
    dispositivo_->cerrarDescriptor();
    ::unlink(nombreDeSistema(temporal_).constData());
    dispositivo_.reset();
}

void escribirArchivo(const QString& ruta, const QByteArray& datos) {
    EscrituraSegura e(ruta);
    e.escribir(datos);
    e.confirmar();
}

void escribirArchivo(const QString& ruta, const std::function<bool(QIODevice&)>& escritor) {
    EscrituraSegura e(ruta);
    const bool completo = escritor(e.dispositivo());
    e.terminar();  // a write error is the better reason: it comes first
    if (!completo) throw ErrorDeEscritura(QStringLiteral("No se pudo completar el archivo %1").arg(ruta));
    e.confirmar();
}

void escribirPorNombre(const QString& rutaFinal, const std::function<bool(const QString& rutaPrivada)>& escritor) {
    const QFileInfo final(rutaFinal);
    int numero = 0;
    // The folder is created beside the final name, so the later rename stays within one file
    // system.
    const QString carpeta = carpetaTemporal(
        final.absolutePath(), QStringLiteral(".%1.%2-").arg(final.fileName()).arg(QCoreApplication::applicationPid()),
        &numero);
    // Removes the private folder before throwing, so no copy of the data stays behind.
    const auto fallar = [&](const char* que, int n) {
        quitarCarpeta(carpeta);
        throw ErrorDeEscritura(QStringLiteral("%1 %2: %3").arg(QString::fromUtf8(que), rutaFinal, textoDeError(n)), n);
    };
    if (carpeta.isEmpty()) fallar("No se pudo crear el archivo", numero);
    const QString privada = QDir(carpeta).filePath(final.fileName());
    bool completo = false;
    try {
        completo = escritor(privada);
    } catch (...) {
        quitarCarpeta(carpeta);
        throw;
    }
    struct stat st {};
    // lstat rejects a missing file and anything the writer left at that name that is not a regular
    // file, such as a link.
    if (!completo || ::lstat(nombreDeSistema(privada).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        quitarCarpeta(carpeta);
        throw ErrorDeEscritura(QStringLiteral("No se pudo completar el archivo %1").arg(rutaFinal));
    }
    // Narrows to 0600 whatever mode the writer's library gave the file.
    if (::chmod(nombreDeSistema(privada).constData(), 0600) != 0) fallar("No se pudo completar el archivo", errno);
    if (::rename(nombreDeSistema(privada).constData(), nombreDeSistema(rutaFinal).constData()) != 0)
        fallar("No se pudo guardar el archivo", errno);
    quitarCarpeta(carpeta);
    sincronizarCarpeta(final.absolutePath());
}

QString carpetaTemporal(const QString& dondeVive, const QString& prefijo, int* numero) {
    QByteArray plantilla = nombreDeSistema(QDir(dondeVive).filePath(prefijo + QStringLiteral("XXXXXX")));
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700.
    if (::mkdtemp(plantilla.data()) == nullptr) {
        if (numero) *numero = errno;
        return QString();
    }
    return QFile::decodeName(plantilla);
}

void quitarCarpeta(const QString& carpeta) noexcept {
    if (carpeta.isEmpty()) return;
    try {
        // Exceptions are swallowed so the noexcept promise holds.
        QDir(carpeta).removeRecursively();
    } catch (...) {
    }
}

}  // namespace privado
