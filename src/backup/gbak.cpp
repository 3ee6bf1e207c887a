#include "backup/gbak.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <csignal>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>

#include "core/empresa_abierta.h"
#include "core/empresas.h"
#include "core/modulo_database.h"
#include "core/settings.h"
#include "plataforma/archivo_privado.h"
#include "data/embedded.h"
#include "modal/modal.h"
#include "reglas/cuil.h"

namespace backup {

namespace {

QString toolFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("gbak.exe");
#else
    return QStringLiteral("gbak");
#endif
}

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

QString restoreParametersFor(const QString& user, const QString& backupFile, const QString& databaseName,
                             RestoreScope que) {
    return QStringLiteral(" -c ") + QStringLiteral(" -user ") + user + QLatin1Char(' ') + quoted(backupFile) +
           QStringLiteral(" -kill") + (que == RestoreScope::ObjectsOnly ? QStringLiteral(" -meta_data") : QString()) +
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

}  // namespace backup
