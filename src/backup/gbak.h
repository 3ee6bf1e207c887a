#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
namespace db {
class Database;
}

// Firebird's own gbak, run for a backup or a restore of the local database: where it is, its
// parameters, its environment and the run itself.
namespace backup {

// Where the tool, the database and the backup live. fromSettings() gives the program's
// values; tests point the fields at their own folders and tools.
struct BackupConfig {
    QString gbak;                        // full path of the tool; empty when there is none
    QString programDir;                  // the tool's working folder
    QString databaseFile;                // the local database file
    QString backupFolder;                // created when missing
    QString user;                        // account named on the command line
    QString password;                    // given to the tool through ISC_PASSWORD, never on its command line
    QString clientRoot;                  // FIREBIRD for the tool; empty: the embedded engine's root
    db::Database* connection = nullptr;  // the program's open connection to databaseFile
    QString restoreFrom;                 // the backup a restore reads; empty: backupFile()
    // Run by a restore once the rebuilt copy has proved good, before the database is
    // replaced; a non-empty answer stops the restore with it as the cause.
    std::function<QString()> beforeReplacing;

    // The open company's CUIT (11 digits): its backups carry it in their name, and a restore
    // takes only a backup of that company. Empty: one company with no CUIT known, "norvalia.fbk".
    QString cuit;
    // The installation's first company also finds the backup made before names carried the CUIT.
    bool aceptaNombreAnterior = true;

    static BackupConfig fromSettings();
    QString backupFile() const;  // <backupFolder>/norvalia-<cuit>.fbk, or norvalia.fbk without a CUIT
    // The backup "Recuperar Backup" reads: restoreFrom, backupFile(), or the first company's old-named one.
    QString backupParaRecuperar() const;
};

inline constexpr const char* kBackupFileName = "norvalia.fbk";

// The tool beside the program first, then the system's; empty when neither exists.
QString locateGbak(const QString& programDir, const QString& systemGbak = QStringLiteral("/usr/bin/gbak"));

// Creates the folder (and its parents) when missing; false when it cannot exist.
bool ensureFolder(const QString& folder);

// A name enclosed in double quotes, a double quote inside it doubled.
QString quoted(const QString& name);

// The tool's parameters, one text: a leading blank, the switch, two blanks, the account,
// then the source and the target, each quoted. The password is not part of it.
QString backupParameters(const QString& user, const QString& databaseName, const QString& backupFile);
QString restoreParameters(const QString& user, const QString& backupFile, const QString& databaseName);
// The restore as the program runs it: those parameters with, before the target, "-kill" (the
// shadow files a backup names are never written: each would be a whole copy of the database
// wherever the backup says) and, for the objects alone, "-meta_data" (no rows: gbak evaluates
// an index's expression for every row it restores).
enum class RestoreScope { Everything, ObjectsOnly };
QString restoreParametersFor(const QString& user, const QString& backupFile, const QString& databaseName,
                             RestoreScope que);

// Splits a parameter text at blanks outside double quotes; inside quotes a doubled quote
// stands for one.
QStringList splitParameters(const QString& text);

// How the database is named to the tool: its bare file name when it lies in the
// working folder, otherwise its full path.
QString nameForTool(const QString& file, const QString& workingDir);

struct ToolResult {
    bool ok = false;       // started, ended normally, exit code 0
    bool skipped = false;  // the user stopped it from its window
    int exitCode = -1;
    QString output;              // what the tool wrote (both channels)
    QString errorLines() const;  // its non-empty output lines, joined with '\n'
};

// Runs the tool with the given parameter text and waits for it (busy cursor, window
// repainted, user input held back). Its environment is the embedded engine's (same
// Firebird root, same lock folder as this process; config.clientRoot as the root when given)
// plus ISC_USER / ISC_PASSWORD.
// With `ventana`, that window is shown meanwhile and takes the user's input; its rejection
// kills the tool.
ToolResult runGbak(const BackupConfig& config, const QString& parameters, QDialog* ventana = nullptr);

QProcessEnvironment toolEnvironment(const BackupConfig& config);

}  // namespace backup
