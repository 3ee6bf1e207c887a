#include "backup/backup.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <filesystem>
#include <sys/prctl.h>
#include <unistd.h>
#include <system_error>

#include "backup/backup_automatico.h"
#include "backup/backup_servidor.h"
#include "app/empresa_abierta.h"
#include "app/esquema_local.h"
#include "backup/objetos_base.h"
#include "core/CustomMsgBox.h"
#include "core/cuil.h"
#include "core/empresas.h"
#include "core/modulo_database.h"
#include "core/settings.h"
#include "data/archivo_privado.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/embedded.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/empresa.h"
#include "modal/abrir.h"
#include "modal/modal.h"

namespace backup {

namespace {

const char* const kRestoreFailed = "Se produjo un error, la Base de Datos no pudo ser restaurada.";
const char* const kRestoreDone =
    "Base de Datos restaurada con Exito.\nEl Programa se cerrara.Al ejecutarlo nuevamente el proceso estara "
    "finalizado!!!";

QString toolFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("gbak.exe");
#else
    return QStringLiteral("gbak");
#endif
}

std::filesystem::path fsPath(const QString& file) { return std::filesystem::path(file.toStdU16String()); }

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

// Moves `from` onto `to`, replacing it; false (and nothing changed) on failure.
bool replaceFile(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    return !ec;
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

class BusyCursor {
public:
    BusyCursor() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (on_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor() {
        if (on_) QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool on_;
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

BackupConfig BackupConfig::fromSettings() {
    const Settings& s = Settings::current();
    BackupConfig c;
    c.programDir = s.programDir;
    c.gbak = locateGbak(s.programDir);
    c.connection = DataModule1 ? &DataModule1->ibd1 : nullptr;
    // The file the program really has open is the one to back up and to replace.
    if (c.connection && !c.connection->databaseName().isEmpty())
        c.databaseFile = c.connection->databaseName();
    else if (!s.localDatabase.isEmpty())
        c.databaseFile = s.localDatabase;
    else
        c.databaseFile = QDir(s.programDir).filePath(QStringLiteral("norvalia.fdb"));
    c.backupFolder = s.backupFolder;
    c.user = s.backupUser.isEmpty() ? QStringLiteral("SYSDBA") : s.backupUser;
    c.password = s.backupPassword;
    const int actual = empresa_abierta::actual();
    if (actual >= 0 && actual < int(empresa_abierta::lista().size())) {
        const empresas::Empresa& e = empresa_abierta::lista()[size_t(actual)];
        c.cuit = e.cuit;
        c.aceptaNombreAnterior = actual == 0;
        // gbak reads a company on the office's server with that company's own login.
        if (e.enServidor()) {
            c.user = e.usuario;
            c.password = e.clave;
        }
    }
    return c;
}

QString BackupConfig::backupFile() const {
    if (!cuil::esClaveCompleta(cuit)) return QDir(backupFolder).filePath(QLatin1String(kBackupFileName));
    return QDir(backupFolder).filePath(QStringLiteral("norvalia-%1.fbk").arg(cuit));
}

QString BackupConfig::backupParaRecuperar() const {
    if (!restoreFrom.isEmpty()) return restoreFrom;
    QString anterior = QDir(backupFolder).filePath(QLatin1String(kBackupFileName));
    if (aceptaNombreAnterior && !QFileInfo::exists(backupFile()) && QFileInfo::exists(anterior)) return anterior;
    return backupFile();
}

QString motivoOtraEmpresa(const QString& cuitDelBackup, const QString& cuitAbierta) {
    if (!cuil::esClaveCompleta(cuitAbierta) || cuitDelBackup == cuitAbierta) return QString();
    return QStringLiteral("El backup es de la empresa CUIT %1 y la empresa abierta es CUIT %2: no se recupera.")
        .arg(cuil::toShown(cuitDelBackup), cuil::toShown(cuitAbierta));
}

QString locateGbak(const QString& programDir, const QString& systemGbak) {
    const QFileInfo beside(QDir(programDir).filePath(toolFileName()));
    if (!programDir.isEmpty() && beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    const QFileInfo system(systemGbak);
    if (!systemGbak.isEmpty() && system.isFile() && system.isExecutable()) return system.absoluteFilePath();
    return QString();
}

bool ensureFolder(const QString& folder) { return privado::crearCarpeta(folder); }

QString quoted(const QString& name) {
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString backupParameters(const QString& user, const QString& databaseName, const QString& backupFile) {
    return QStringLiteral(" -b ") + QStringLiteral(" -user ") + user + QLatin1Char(' ') + quoted(databaseName) +
           QLatin1Char(' ') + quoted(backupFile);
}

QString restoreParameters(const QString& user, const QString& backupFile, const QString& databaseName) {
    return QStringLiteral(" -c ") + QStringLiteral(" -user ") + user + QLatin1Char(' ') + quoted(backupFile) +
           QLatin1Char(' ') + quoted(databaseName);
}

QString parametrosRestauracion(const QString& user, const QString& backupFile, const QString& databaseName,
                               Restauracion que) {
    return QStringLiteral(" -c ") + QStringLiteral(" -user ") + user + QLatin1Char(' ') + quoted(backupFile) +
           QStringLiteral(" -kill") + (que == Restauracion::SoloObjetos ? QStringLiteral(" -meta_data") : QString()) +
           QLatin1Char(' ') + quoted(databaseName);
}

QStringList splitParameters(const QString& text) {
    QStringList args;
    QString current;
    bool inQuotes = false;
    bool started = false;  // "" outside quotes is still an (empty) argument
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (inQuotes) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    current += ch;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                current += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            inQuotes = true;
            started = true;
        } else if (ch.isSpace()) {
            if (started) args << current;
            current.clear();
            started = false;
        } else {
            current += ch;
            started = true;
        }
    }
    if (started) args << current;
    return args;
}

QString nameForTool(const QString& file, const QString& workingDir) {
    // A company on the office's server goes to the tool as the server names it.
    if (empresas::esRutaDeServidor(file)) return file;
    const QFileInfo info(file);
    if (!workingDir.isEmpty() && QDir(info.absolutePath()) == QDir(workingDir)) return info.fileName();
    return info.absoluteFilePath();
}

QString ToolResult::errorLines() const {
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) lines << t;
    }
    return lines.join(QLatin1Char('\n'));
}

QProcessEnvironment toolEnvironment(const BackupConfig& config) {
    QProcessEnvironment env = db::embeddedEnvironment();
    if (env.isEmpty()) env = QProcessEnvironment::systemEnvironment();
    if (!config.clientRoot.isEmpty()) env.insert(QStringLiteral("FIREBIRD"), config.clientRoot);
    env.insert(QStringLiteral("ISC_USER"), config.user);
    if (config.password.isEmpty())
        env.remove(QStringLiteral("ISC_PASSWORD"));
    else
        env.insert(QStringLiteral("ISC_PASSWORD"), config.password);
    return env;
}

ToolResult runGbak(const BackupConfig& config, const QString& parameters, QDialog* ventana) {
    ToolResult result;
    QProcess process;
    process.setProgram(config.gbak);
    process.setArguments(splitParameters(parameters));
    process.setWorkingDirectory(config.programDir);
    process.setProcessEnvironment(toolEnvironment(config));
    process.setProcessChannelMode(QProcess::MergedChannels);
    // gbak asks on its input for the next volume when a backup file ends early; with no
    // input it gives up instead of waiting for an answer nobody can type.
    process.setStandardInputFile(QProcess::nullDevice());
    // What the tool writes (a backup, a restored database) holds personal data. And the tool
    // ends with the program: killed outright, the program leaves no gbak writing on behind it
    // (what it wrote is a leftover that the next start removes).
    const pid_t programa = ::getpid();
    process.setChildProcessModifier([programa] {
        privado::umaskPrivada();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != programa) ::_exit(127);  // the program died before the line above
    });

    std::optional<BusyCursor> busy;
    if (!ventana) busy.emplace();
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop, &process](QProcess::ProcessError) {
        if (process.state() == QProcess::NotRunning) loop.quit();
    });
    process.start();
    if (!process.waitForStarted(-1)) {
        result.output = process.errorString();
        return result;
    }
    if (QCoreApplication::instance()) {
        // The window keeps painting while the tool works; clicks and keys wait. Until the tool
        // has ended the program is busy: a signal's "Salir" does not close the database under
        // a backup or a restore, nor is a window freed under the handler that started it.
        const modal::Anidado ocupado;
        if (ventana) {
            QObject::connect(ventana, &QDialog::rejected, &process, [&] {
                result.skipped = true;
                process.kill();
            });
            ventana->setWindowModality(Qt::ApplicationModal);
            ventana->show();
        }
        if (process.state() != QProcess::NotRunning)
            loop.exec(ventana ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (ventana) ventana->hide();
    } else {
        process.waitForFinished(-1);
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    result.exitCode = process.exitCode();
    result.ok = !result.skipped && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

QString preguntaRestaurar(const QDateTime& fechaBackup) {
    return QStringLiteral(
               "Se reemplazara la Base de Datos actual por el backup del %1 a las %2.\n"
               "Los datos cargados despues de esa fecha se perderan.\nDesea continuar?")
        .arg(fechaBackup.toString(QStringLiteral("dd/MM/yyyy")), fechaBackup.toString(QStringLiteral("HH:mm")));
}

namespace {

// The pid captured by `forma`'s first group in `name`, nothing when it does not match.
std::optional<qint64> pidCapturado(const QRegularExpression& forma, const QString& name) {
    const QRegularExpressionMatch m = forma.match(name);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 pid = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(pid) : std::nullopt;
}

}  // namespace

std::optional<qint64> pidDeResto(const QString& fileName, const QString& base, const QString& tag,
                                 const QString& suffix) {
    return pidCapturado(
        QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(base + QLatin1Char('.') + tag) +
                           QStringLiteral("-(\\d+)(?:-\\d+)?") + QRegularExpression::escape(suffix) + QLatin1Char('$')),
        fileName);
}

std::optional<qint64> pidDeCarpetaTemporal(const QString& folderName, const QString& base, const QString& tag) {
    return pidCapturado(
        QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(base + QLatin1Char('.') + tag) +
                           QStringLiteral("-(\\d+)-[A-Za-z0-9]{6}$")),
        folderName);
}

QStringList limpiarRestos(const QString& databaseFile, const QString& backupFolder,
                          const std::function<bool(qint64)>& vivo) {
    QStringList quitados;
    const QFileInfo db(databaseFile);
    const QString base = db.completeBaseName();
    const QString dbSuffix = db.suffix().isEmpty() ? QString() : QLatin1Char('.') + db.suffix();
    const QString fbkSuffix = QStringLiteral(".fbk");
    const QString fbkBase = QFileInfo(QLatin1String(kBackupFileName)).completeBaseName();

    auto barrer = [&](const QString& folder, const QString& b, const QString& tag, const QString& suffix,
                      const std::function<void(const QString&)>& accion) {
        const QString patron = b + QLatin1Char('.') + tag + QStringLiteral("-*");
        const auto pidDe = [&](const QString& name) { return pidDeResto(name, b, tag, suffix); };
        for (const QString& path : privado::dejadosPorMuertos(folder, patron, pidDe, vivo)) accion(path);
    };
    auto borrar = [&](const QString& path) {
        if (QFile::remove(path)) quitados << path;
    };
    // The private folders the tool writes into, with whatever they hold.
    auto barrerCarpetas = [&](const QString& folder, const QString& b, const QString& tag) {
        const auto pidDe = [&](const QString& name) { return pidDeCarpetaTemporal(name, b, tag); };
        for (const QString& path : privado::dejadosPorMuertos(folder, b + QLatin1Char('.') + tag + QStringLiteral("-*"),
                                                              pidDe, vivo, QDir::Dirs | QDir::NoSymLinks)) {
            privado::quitarCarpeta(path);
            if (!QFileInfo::exists(path)) quitados << path;
        }
    };
    barrerCarpetas(backupFolder, fbkBase, QStringLiteral("nuevo"));
    // Those of the automatic backups, each named after the dated file it was to become.
    const QString carpetaAutomaticos = QDir(backupFolder).filePath(QLatin1String(automaticos::kCarpeta));
    QStringList basesAutomaticas;
    for (const QString& name :
         QDir(carpetaAutomaticos).entryList({QStringLiteral("norvalia-*.nuevo-*")}, QDir::Dirs | QDir::NoSymLinks))
        basesAutomaticas << name.left(name.indexOf(QStringLiteral(".nuevo-")));
    basesAutomaticas.removeDuplicates();
    for (const QString& b : basesAutomaticas) barrerCarpetas(carpetaAutomaticos, b, QStringLiteral("nuevo"));
    barrerCarpetas(db.absolutePath(), base, QStringLiteral("restaurada"));
    barrer(backupFolder, fbkBase, QStringLiteral("nuevo"), fbkSuffix, borrar);
    barrer(db.absolutePath(), base, QStringLiteral("restaurada"), dbSuffix, borrar);
    // The old database stepped aside during a swap: when the swap did not finish it is the
    // only copy and takes its place again; otherwise it is a copy no one needs.
    barrer(db.absolutePath(), base, QStringLiteral("anterior"), dbSuffix, [&](const QString& path) {
        if (!QFileInfo::exists(databaseFile) && replaceFile(path, databaseFile)) return;
        borrar(path);
    });
    return quitados;
}

namespace {

// The company's CUIT becomes part of file names (export file, slips): every stored one must
// be eleven digits, or the restored database is refused like a foreign one.
QString cuitsQueNoSirven(db::Database& base) {
    const db::UnitOfWork lectura(base);
    QStringList out;
    for (const QString& cuit : tablas::empresa::cuits(lectura)) {
        if (!cuil::esClaveCompleta(cuit))
            out << QStringLiteral("el CUIT de la empresa (\"%1\") no tiene 11 digitos").arg(cuit.trimmed());
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace

namespace {

// A restored file is opened by nothing else before it is checked, and without its database
// triggers: an ON CONNECT trigger would run as it opens.
void abrirRestaurada(db::Database& base, const QString& file) {
    base.setDatabaseName(file);
    base.setParams({QStringLiteral("user_name=sysdba")});
    base.setDatabaseTriggers(false);
    base.open();
}

// The tables and columns first, as they read best, then every other object.
QString noDelPrograma(db::Database& base, const QString& file) {
    const esquema::Esquema leido = esquema::leerBase(base);
    QStringList lineas = esquema::diferencias(esquema::delProgramaPara(leido), leido).split(QLatin1Char('\n'));
    lineas += objetos::ajenos(base, QFileInfo(file).absolutePath()).split(QLatin1Char('\n'));
    lineas.removeAll(QString());
    lineas.removeDuplicates();
    return lineas.join(QLatin1Char('\n'));
}

}  // namespace

bool checkRestoredObjects(const QString& file, QString* reason) {
    try {
        db::Database check;
        abrirRestaurada(check, file);
        const QString diferencia = noDelPrograma(check, file);
        check.close();
        if (reason) *reason = diferencia;
        return diferencia.isEmpty();
    } catch (const db::DbError& e) {
        if (reason) *reason = e.message();
        return false;
    }
}

bool checkRestoredDatabase(const QString& file, QString* reason) {
    try {
        db::Database check;
        abrirRestaurada(check, file);
        {
            const db::UnitOfWork lectura(check);
            db::Statement sql(check, lectura);

            // gbak can end a restore with the database shut down (an index it could not
            // activate): such a file must not replace a working one.
            sql.setSql(QStringLiteral("select mon$shutdown_mode from mon$database"));
            sql.execute();
            if (sql.recordCount() == 0 || sql.field(QStringLiteral("mon$shutdown_mode")).asInteger() != 0) {
                if (reason) *reason = QStringLiteral("la base restaurada no esta en linea");
                return false;
            }

            sql.setSql(
                QStringLiteral("select trim(rdb$relation_name) as nombre from rdb$relations "
                               "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                               "order by rdb$relation_name"));
            sql.execute();
            QStringList tables;
            for (; !sql.eof(); sql.next()) tables << sql.field(QStringLiteral("nombre")).asString();
            for (const QString& table : tables) {
                QString ident = table;
                ident.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                sql.setSql(QStringLiteral("select count(*) from \"%1\"").arg(ident));
                sql.execute();
            }
        }
        // Only a backup of this program's own database may replace it, and only with data
        // that cannot steer where files are written.
        QString diferencia = noDelPrograma(check, file);
        if (diferencia.isEmpty()) diferencia = cuitsQueNoSirven(check);
        // A backup made before the newer tables is completed here, once it is known to be ours.
        if (diferencia.isEmpty()) esquema::agregarTablasFaltantes(check);
        check.close();
        if (!diferencia.isEmpty()) {
            if (reason) *reason = diferencia;
            return false;
        }
        return true;
    } catch (const db::DbError& e) {
        if (reason) *reason = e.message();
        return false;
    }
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
    if (!r.ok || !written.isFile() || written.size() == 0 || !replaceFile(partial, target)) {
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
            runGbak(config, parametrosRestauracion(config.user, QDir::toNativeSeparators(copia),
                                                   nameForTool(objetos, config.programDir), Restauracion::SoloObjetos));
        if (!r.ok || !QFileInfo(objetos).isFile()) return fail(paraUsuario(r, true));
        QString motivo;
        if (!checkRestoredObjects(objetos, &motivo)) return fail(inservible + motivo);
        QFile::remove(objetos);
        r = runGbak(config, parametrosRestauracion(config.user, QDir::toNativeSeparators(copia),
                                                   nameForTool(restored, config.programDir), Restauracion::Completa));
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
        if (!replaceFile(config.databaseFile, previous)) return fail();
        if (!replaceFile(restored, config.databaseFile)) {
            replaceFile(previous, config.databaseFile);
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
