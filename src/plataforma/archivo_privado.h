#pragma once
#include <QByteArray>
#include <QDir>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "plataforma/error_escritura.h"

class QFile;

// Files that hold personal data (backups, export files, temporary copies) are readable by
// their owner only, and the folders made for them are closed to other users.
namespace privado {

// Creates the folder and any missing parent, each new one with mode 0700; folders that
// already exist keep their mode. False when the folder cannot exist.
bool crearCarpeta(const QString& carpeta);

// Opens (creating when missing) a file with mode 0600; an existing file is narrowed to 0600.
bool abrir(QFile& archivo, QIODevice::OpenMode modo);

// Narrows an existing file to mode 0600.
bool restringir(const QString& archivo);

// What a child process that writes such files runs before it starts: its new files are
// created without any permission for the group and the others.
void umaskPrivada();

// Whether a process with this pid is running (one of another user counts too).
bool procesoVivo(qint64 pid);

// The files (or, with other `filtros`, the folders) of `carpeta` whose names match `patron` (a wildcard) and carry, as `pidDe` reads
// it from the name, the pid of a process that is gone: the copies with personal data that an
// interrupted program left behind.
QStringList dejadosPorMuertos(const QString& carpeta, const QString& patron,
                              const std::function<std::optional<qint64>(const QString&)>& pidDe,
                              const std::function<bool(qint64)>& vivo = procesoVivo,
                              QDir::Filters filtros = QDir::Files);

// The one way the program writes a file under a fixed or guessable name (export file, PDFs,
// backups, spreadsheets, settings). The content goes into a new file beside the final name,
// created with O_CREAT|O_EXCL|O_NOFOLLOW at mode 0600, and only a complete file takes the
// final name, by rename: a link planted at either name is never followed, and the final name
// holds the old file or the whole new one, never a part. Every failure raises ErrorDeEscritura
// with the system's error number, so the cause can be told (db::textoParaUsuario).
class EscrituraSegura {
public:
    // Creates the temporary file "<rutaFinal>.<pid>-<n>.tmp"; throws on failure. `serie` gives
    // each n to try (tests choose them); by default the system's random numbers.
    explicit EscrituraSegura(const QString& rutaFinal, const std::function<quint32()>& serie = {});
    ~EscrituraSegura();  // a file never confirmed is removed
    EscrituraSegura(const EscrituraSegura&) = delete;
    EscrituraSegura& operator=(const EscrituraSegura&) = delete;

    // The temporary file, open for writing and unbuffered: each write reaches the system at
    // once. Writers that take a device (QPdfWriter, QTextStream) write here.
    QIODevice& dispositivo();
    // Writes all of `datos`; throws on the first failure.
    void escribir(const QByteArray& datos);
    // Flushes to the disk and closes; throws when the content could not be completed. The
    // final name is untouched.
    void terminar();
    // terminar(), then the temporary file takes the final name; throws, leaving the final name
    // as it was, on failure.
    void confirmar();
    // Closes and removes the temporary file; the final name is left as it was. Never throws.
    void descartar() noexcept;

    bool abierta() const;
    QString rutaTemporal() const { return temporal_; }
    QString rutaFinal() const { return final_; }

private:
    class Dispositivo;
    [[noreturn]] void fallar(const char* que, int numero);
    QString final_, temporal_;
    std::unique_ptr<Dispositivo> dispositivo_;
    bool terminada_ = false, confirmada_ = false;
};

// "<rutaFinal>.<pid>-<n>.tmp": the temporary name of a safe write.
QString nombreTemporal(const QString& rutaFinal, qint64 pid, quint32 serie);

// A whole file written at once through EscrituraSegura; throws ErrorDeEscritura on failure.
void escribirArchivo(const QString& ruta, const QByteArray& datos);
// The writer fills the temporary file's device and returns false (or throws) when it cannot
// complete it; then nothing takes the final name.
void escribirArchivo(const QString& ruta, const std::function<bool(QIODevice&)>& escritor);

// For a writer that only takes a file name (a library such as libxlsxwriter, a tool): it
// writes the file it is given, inside a new folder only this user can enter (0700) beside the
// final name; the complete file, narrowed to 0600, is then renamed over the final name and
// the folder removed. The writer returns false (or throws) when it could not complete the
// file; then the final name is left as it was. Throws ErrorDeEscritura on failure.
void escribirPorNombre(const QString& rutaFinal, const std::function<bool(const QString& rutaPrivada)>& escritor);

// A new folder only this user can enter (mkdtemp, mode 0700) inside `dondeVive`, named
// `prefijo` + six random characters; empty (errno kept in *numero) on failure. For tools that
// write under names of their own, such as gbak: their files are then moved out by rename.
QString carpetaTemporal(const QString& dondeVive, const QString& prefijo, int* numero = nullptr);
// Removes a folder made by carpetaTemporal and whatever is left in it. Never throws.
void quitarCarpeta(const QString& carpeta) noexcept;

}  // namespace privado
