#pragma once
#include <QDateTime>
#include <QString>

#include "backup/gbak.h"

class QDialog;
class QWidget;

// The backup and the restore as the menu "Mantenimiento" runs them.
namespace backup {

// Why a restored database of company `cuitDelBackup` may not replace the one of `cuitAbierta`;
// empty when they are the same company (or the open company's CUIT is not known).
QString motivoOtraEmpresa(const QString& cuitDelBackup, const QString& cuitAbierta);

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

// The question asked before a restore, naming when the backup was taken.
QString preguntaRestaurar(const QDateTime& fechaBackup);

}  // namespace backup

// Handlers of the menu "Mantenimiento".
// Backup: takes the backup and reports its real outcome.
void hacerBackup(QWidget* parent);
void hacerBackup(QWidget* parent, const backup::BackupConfig& config);
// Restore: true when the database was replaced and the program must end.
bool recuperarBackup(QWidget* parent);
bool recuperarBackup(QWidget* parent, const backup::BackupConfig& config);
