#include "backup/backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "backup/backup_automatico.h"
#include "backup/backup_servidor.h"
#include "backup/restos.h"
#include "backup/verificacion.h"
#include "core/CustomMsgBox.h"
#include "plataforma/archivo_privado.h"
#include "data/database.h"
#include "data/dberror.h"
#include "modal/abrir.h"
#include "modal/modal.h"
#include "reglas/cuil.h"

namespace backup {

namespace {

const char* const kRestoreFailed = "Se produjo un error, la Base de Datos no pudo ser restaurada.";
const char* const kRestoreDone =
    "Base de Datos restaurada con Exito.\nEl Programa se cerrara.Al ejecutarlo nuevamente el proceso estara "
    "finalizado!!!";

// A name beside `file` that does not exist yet: gbak refuses to restore over an existing file,
// and the old database must never be overwritten in place.
QString unusedSibling(const QString& file, const QString& tag) {
    const QFileInfo info(file);
    const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + tag +
                         QLatin1Char('-') + QString::number(QCoreApplication::applicationPid());
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 0;; ++n) {
        QString candidate = base + (n ? QLatin1Char('-') + QString::number(n) : QString()) + suffix;
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

// A folder of its own for what a tool writes ("<prefijo>-<pid>-XXXXXX", mode 0700), removed
// with whatever is left in it when the work ends.
class CarpetaPrivada {
public:
    CarpetaPrivada(const QString& dondeVive, const QString& prefijo, int* numero)
        : ruta_(privado::carpetaTemporal(
              dondeVive,
              prefijo + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-'),
              numero)) {}
    ~CarpetaPrivada() { privado::quitarCarpeta(ruta_); }
    CarpetaPrivada(const CarpetaPrivada&) = delete;
    CarpetaPrivada& operator=(const CarpetaPrivada&) = delete;
    const QString& ruta() const { return ruta_; }

private:
    QString ruta_;
};

void reopen(db::Database* connection) {
    if (!connection || connection->isOpen()) return;
    try {
        connection->open();
    } catch (const db::DbError&) {
        // The failure message follows; the user sees the connection problem at the next window.
    }
}

}  // namespace

QString motivoOtraEmpresa(const QString& cuitDelBackup, const QString& cuitAbierta) {
    if (!cuil::esClaveCompleta(cuitAbierta) || cuitDelBackup == cuitAbierta) return QString();
    return QStringLiteral("El backup es de la empresa CUIT %1 y la empresa abierta es CUIT %2: no se recupera.")
        .arg(cuil::toShown(cuitDelBackup), cuil::toShown(cuitAbierta));
}

QString preguntaRestaurar(const QDateTime& fechaBackup) {
    return QStringLiteral(
               "Se reemplazara la Base de Datos actual por el backup del %1 a las %2.\n"
               "Los datos cargados despues de esa fecha se perderan.\nDesea continuar?")
        .arg(fechaBackup.toString(QStringLiteral("dd/MM/yyyy")), fechaBackup.toString(QStringLiteral("HH:mm")));
}

}  // namespace backup

using namespace backup;

namespace {
// gbak's own lines, under the Spanish sentence of their cause when it is a common one.
QString paraUsuario(const ToolResult& r, bool restaurando) {
    return db::textoParaUsuario(db::causaDeGbak(r.output, restaurando), r.errorLines());
}
}  // namespace

BackupEscrito backup::escribirBackup(const BackupConfig& config, const QString& target, QDialog* ventana) {
    BackupEscrito out;
    // The tool writes into a folder only this user can enter, under a name nobody else can
    // reach; the old backup is replaced only by a complete new one, moved in by rename.
    const QFileInfo destino(target);
    int numero = 0;
    const CarpetaPrivada carpeta(destino.absolutePath(), destino.completeBaseName() + QStringLiteral(".nuevo"),
                                 &numero);
    if (carpeta.ruta().isEmpty()) {
        out.causa = db::textoParaUsuario(db::DbError(QDir::toNativeSeparators(destino.absolutePath()), {}, numero));
        return out;
    }
    // A database on a server travels as the program's own connection to it does, or not at all.
    BackupConfig herramienta = config;
    if (backup_servidor::esDeServidor(config.databaseFile)) {
        const backup_servidor::Enlace enlace =
            backup_servidor::preparar(config.databaseFile, config.user, config.password, carpeta.ruta());
        if (!enlace.causa.isEmpty()) {
            out.causa = enlace.causa;
            return out;
        }
        herramienta.clientRoot = enlace.raiz;
    }
    const QString partial = QDir(carpeta.ruta()).filePath(destino.fileName());
    const ToolResult r = runGbak(herramienta,
                                 backupParameters(config.user, nameForTool(config.databaseFile, config.programDir),
                                                  QDir::toNativeSeparators(partial)),
                                 ventana);
    out.omitido = r.skipped;
    if (r.skipped) return out;
    const QFileInfo written(partial);
    if (written.isFile()) privado::restringir(partial);
    if (!r.ok || !written.isFile() || written.size() == 0 || !reemplazarArchivo(partial, target)) {
        out.causa = paraUsuario(r, false);
        return out;
    }
    out.ok = true;
    return out;
}

void hacerBackup(QWidget* parent) { hacerBackup(parent, BackupConfig::fromSettings()); }

void hacerBackup(QWidget* parent, const BackupConfig& config) {
    if (config.gbak.isEmpty()) return;
    const QString failure = QString::fromLatin1(kBackupFallido);
    try {
        if (!ensureFolder(config.backupFolder)) {
            modal::avisoDeError(parent, failure + QLatin1Char('\n') +
                                            db::textoParaUsuario(db::CausaError::SinPermiso,
                                                                 QDir::toNativeSeparators(config.backupFolder)));
            return;
        }
        const BackupEscrito escrito = escribirBackup(config, config.backupFile());
        if (!escrito.ok) {
            modal::avisoDeError(parent,
                                escrito.causa.isEmpty() ? failure : failure + QLatin1Char('\n') + escrito.causa);
            return;
        }
        modal::aviso(parent, QStringLiteral("Backup realizado con Exito!!!\nEl mismo esta en la carpeta ") +
                                 QDir::toNativeSeparators(config.backupFolder));
    } catch (const std::exception&) {
        modal::avisoDeError(parent, failure);
    }
}

bool recuperarBackup(QWidget* parent) { return recuperarBackup(parent, BackupConfig::fromSettings()); }

bool recuperarBackup(QWidget* parent, const BackupConfig& config) {
    if (config.gbak.isEmpty()) return false;
    QString restored;
    std::optional<CarpetaPrivada> carpeta;
    auto fail = [&](const QString& why = QString()) {
        carpeta.reset();
        reopen(config.connection);
        const QString failure = QString::fromLatin1(kRestoreFailed);
        modal::error(parent, why.isEmpty() ? failure : failure + QLatin1Char('\n') + why);
        return false;
    };
    try {
        const QFileInfo source(config.backupParaRecuperar());
        if (!source.exists())
            return fail(db::textoParaUsuario(db::CausaError::ArchivoNoEncontrado,
                                             QDir::toNativeSeparators(source.absoluteFilePath())));
        if (!source.isFile() || !source.isReadable()) return fail();
        if (source.size() == 0)
            return fail(QStringLiteral("El archivo de backup %1 esta vacio (0 bytes): no contiene ninguna copia de la "
                                       "Base de Datos. La Base de Datos actual no se modifico. Use otra copia del "
                                       "backup.")
                            .arg(QDir::toNativeSeparators(source.absoluteFilePath())));
        const QStringList siNo{QStringLiteral("Si"), QStringLiteral("No")};
        if (MsgBox(QStringLiteral("Recuperar Backup"), preguntaRestaurar(source.lastModified()), mtConfirmation, siNo,
                   1) != 0)
            return false;

        // Rebuild into a folder of its own beside the database, only this user's; the database
        // itself is untouched until the new one has proved that it opens and reads.
        int numero = 0;
        const QFileInfo base(config.databaseFile);
        carpeta.emplace(base.absolutePath(), base.completeBaseName() + QStringLiteral(".restaurada"), &numero);
        if (carpeta->ruta().isEmpty()) return fail(db::textoParaUsuario(db::DbError(base.absolutePath(), {}, numero)));
        restored = QDir(carpeta->ruta()).filePath(base.fileName());
        const QString inservible = QStringLiteral(
            "El backup elegido no contiene una base de datos de este programa que pueda usarse.\n\nDetalle:\n");
        // gbak reads the backup twice, from a copy no one else can change in between.
        const QString copia = QDir(carpeta->ruta()).filePath(QStringLiteral("backup.fbk"));
        if (!QFile::copy(source.absoluteFilePath(), copia)) return fail();
        // Its objects first, without rows: nothing the backup carries runs, not even an
        // index's expression, before they prove to be the program's own.
        const QString objetos = QDir(carpeta->ruta()).filePath(QStringLiteral("objetos.fdb"));
        ToolResult r =
            runGbak(config, restoreParametersFor(config.user, QDir::toNativeSeparators(copia),
                                                 nameForTool(objetos, config.programDir), RestoreScope::ObjectsOnly));
        if (!r.ok || !QFileInfo(objetos).isFile()) return fail(paraUsuario(r, true));
        QString motivo;
        if (!checkRestoredObjects(objetos, &motivo)) return fail(inservible + motivo);
        QFile::remove(objetos);
        r = runGbak(config, restoreParametersFor(config.user, QDir::toNativeSeparators(copia),
                                                 nameForTool(restored, config.programDir), RestoreScope::Everything));
        QFile::remove(copia);
        if (!r.ok || !QFileInfo(restored).isFile()) return fail(paraUsuario(r, true));
        if (!checkRestoredDatabase(restored, &motivo)) return fail(inservible + motivo);
        if (const QString otra = motivoOtraEmpresa(automaticos::cuitDeLaBase(restored), config.cuit); !otra.isEmpty())
            return fail(otra);
        privado::restringir(restored);
        if (config.beforeReplacing)
            if (const QString cause = config.beforeReplacing(); !cause.isEmpty()) return fail(cause);

        if (config.connection && config.connection->isOpen()) config.connection->close();

        // Swap: the old file steps aside and comes back if the new one cannot take its place.
        const QString previous = unusedSibling(config.databaseFile, QStringLiteral("anterior"));
        if (!reemplazarArchivo(config.databaseFile, previous)) return fail();
        if (!reemplazarArchivo(restored, config.databaseFile)) {
            reemplazarArchivo(previous, config.databaseFile);
            return fail();
        }
        carpeta.reset();
        QFile::remove(previous);
        automaticos::anotarEscritura();
        modal::message(parent, QString::fromLatin1(kRestoreDone));
        return true;
    } catch (const std::exception&) {
        return fail();
    }
}
