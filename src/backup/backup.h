#pragma once
#include <QDateTime>
#include <QProcessEnvironment>
#include <functional>
#include <optional>
#include <QString>
#include <QStringList>
#include "data/archivo_privado.h"

class QDialog;
class QWidget;
namespace db {
class Database;
}

// Backup and restore of the local database with Firebird's own gbak.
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

// Why a restored database of company `cuitDelBackup` may not replace the one of `cuitAbierta`;
// empty when they are the same company (or the open company's CUIT is not known).
QString motivoOtraEmpresa(const QString& cuitDelBackup, const QString& cuitAbierta);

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
enum class Restauracion { Completa, SoloObjetos };
QString parametrosRestauracion(const QString& user, const QString& backupFile, const QString& databaseName,
                               Restauracion que);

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

// A backup of config.databaseFile into `target` through the manual backup's road: written in
// a private folder beside it, checked, then renamed onto `target`. Empty when it is there;
// otherwise the cause's lines for the user (possibly empty too: see `ok`). A database on a
// server is read only over a link with the program's own rules (backup_servidor), or not at all.
struct BackupEscrito {
    bool ok = false;
    bool omitido = false;  // stopped from `ventana`: nothing left behind
    QString causa;
};
BackupEscrito escribirBackup(const BackupConfig& config, const QString& target, QDialog* ventana = nullptr);
inline constexpr const char* kBackupFallido = "Se produjo un error.No se genero el backup.";
QProcessEnvironment toolEnvironment(const BackupConfig& config);

// The question asked before a restore, naming when the backup was taken.
QString preguntaRestaurar(const QDateTime& fechaBackup);

// The pid in the name of a temporary file of an interrupted backup or restore
// ("<base>.<tag>-<pid>[-n]<suffix>"), nothing for any other name.
std::optional<qint64> pidDeResto(const QString& fileName, const QString& base, const QString& tag,
                                 const QString& suffix);
// The pid in the name of a private folder a backup or restore writes into
// ("<base>.<tag>-<pid>-XXXXXX"), nothing for any other name.
std::optional<qint64> pidDeCarpetaTemporal(const QString& folderName, const QString& base, const QString& tag);
using privado::procesoVivo;

// Removes what an interrupted backup or restore left behind, only where the process that
// wrote it is gone: the private folders of partial backups in the backup folder and of
// restored copies beside the database (and the partial files of older versions), and the
// old database set aside by a swap (which takes its place again when the database file is
// missing). Returns the removed files and folders.
QStringList limpiarRestos(const QString& databaseFile, const QString& backupFolder,
                          const std::function<bool(qint64)>& vivo = procesoVivo);

// Opens a database file with its database triggers off and checks that it is online, that
// every table of its own can be read, that it is this program's local database (the tables of
// the shipped schema and no other, with their columns in order and of their types, and no
// object the schema does not define: see objetos_base.h) and that every company CUIT is
// eleven digits; false (with the reason) otherwise. A database made before a table was added
// to the schema is accepted and gets the table.
bool checkRestoredDatabase(const QString& file, QString* reason = nullptr);
// The same check of the objects alone, for a restore without rows: nothing is read or added.
bool checkRestoredObjects(const QString& file, QString* reason = nullptr);

}  // namespace backup

// Handlers of the menu "Mantenimiento".
// Backup: takes the backup and reports its real outcome.
void hacerBackup(QWidget* parent);
void hacerBackup(QWidget* parent, const backup::BackupConfig& config);
// Restore: true when the database was replaced and the program must end.
bool recuperarBackup(QWidget* parent);
bool recuperarBackup(QWidget* parent, const backup::BackupConfig& config);
