#pragma once
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "backup/gbak.h"
#include "backup/rotacion_backups.h"

class QDialog;
class QWidget;

// The backups the program makes by itself: one, dated, when it ends after something was
// written to the local database, kept in rotation in <backup folder>/automaticos, and a
// list to restore one of them from.
namespace automaticos {

QString carpeta(const backup::BackupConfig& config);  // <backupFolder>/automaticos

// The company's CUIT as stored in the database file; "00000000000" when there is none. A
// database on a server is not opened here (its CUIT is the company list's).
QString cuitDeLaBase(const QString& databaseFile);

struct Backup {
    QString ruta;
    QDateTime fecha;
    qint64 tamano = 0;
};
// The automatic backups of the company `cuit` in `folder`, newest first.
std::vector<Backup> listar(const QString& folder, const QString& cuit);

// What one automatic backup came to.
struct Resultado {
    bool hecho = false;
    bool omitido = false;
    QString archivo;  // the backup written
    QString motivo;   // a failure, in the manual backup's sentences
};
// Makes one now, with its window ("Omitir" stops it and leaves nothing behind); after it is
// complete the older ones beyond the rotation go.
Resultado hacer(const backup::BackupConfig& config, const QDateTime& ahora = QDateTime::currentDateTime());

// The window shown while it runs.
QDialog* crearVentana(QWidget* parent);

// A restore replaced the database: the exit backs it up.
void anotarEscritura();
// How much was written so far: the committed writes on config.connection plus the restores.
// Something was written since start when it grew.
int escrituras(const backup::BackupConfig& config);

// The program ends: the backup when something was written since `escriturasAlEmpezar` and the
// settings want it; a failure is kept for the next start.
void alSalir(const backup::BackupConfig& config, int escriturasAlEmpezar);
// At start: tells the failure of the last exit's backup, once.
void avisarFalloAnterior(QWidget* parent, const backup::BackupConfig& config);
QString archivoDeAviso(const backup::BackupConfig& config);

// "Recuperar backup automatico...": the list of this company's automatic backups, and the one
// chosen restored as "Recuperar Backup" does. Returns at once (modal/abrir.h); `alReemplazar`
// runs when the database was replaced and the program must end.
void recuperar(QWidget* parent, backup::BackupConfig config, std::function<void()> alReemplazar);

}  // namespace automaticos
