/*
 * Makes, rotates, lists and restores the program's automatic backups. hacer takes the company's
 * CUIT (the config's when complete, else the one read from the file), finds a free dated name in
 * carpeta(config) and writes through backup::escribirBackup under crearVentana's window. Only
 * after that write succeeds does it delete the dates that backupsQueSobran names among listar's.
 * alSalir runs hacer at exit when escrituras grew since start, and keeps a failure in
 * archivoDeAviso's file, which avisarFalloAnterior shows and deletes at the next start. recuperar
 * lets the user pick a backup from listar and restores it through ::recuperarBackup, first backing
 * up the current database as its beforeReplacing step.
 */
#include "backup/backup_automatico.h"

#include "backup/backup.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "reglas/cuil.h"
#include "core/empresas.h"
#include "core/settings.h"
#include "plataforma/archivo_privado.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/empresa.h"
#include "modal/abrir.h"
#include "modal/modal.h"
#include "widgets/botonera.h"

namespace automaticos {

namespace {

// Restores counted by anotarEscritura, process-wide and never reset; escrituras adds them to the
// connection's committed writes, so a restore alone makes the exit back up.
int restauraciones = 0;
// What cuitDeLaBase returns whenever no complete CUIT can be read, so all such databases list
// their backups under this one key.
const char* const kSinCuit = "00000000000";

}  // namespace

QString carpeta(const backup::BackupConfig& config) {
    return QDir(config.backupFolder).filePath(QLatin1String(kCarpeta));
}

// Opens the file with the local engine as sysdba, with database triggers off, and reads the
// company CUITs in one unit of work, keeping the first one trimmed. A DbError, an empty list or an
// incomplete key all end in kSinCuit.
QString cuitDeLaBase(const QString& databaseFile) {
    // A database on a server is opened only with its company's login and link, never the local engine's.
    if (empresas::esRutaDeServidor(databaseFile)) return QString::fromLatin1(kSinCuit);
    try {
        db::Database base;
        base.setDatabaseName(databaseFile);
        base.setParams({QStringLiteral("user_name=sysdba")});
        // Only read: a database trigger of a file that came from outside does not run here.
        base.setDatabaseTriggers(false);
        base.open();
        QString cuit;
        {
            // Scoped so the unit of work ends before the connection is closed.
            const db::UnitOfWork lectura(base);
            const QStringList cuits = tablas::empresa::cuits(lectura);
            if (!cuits.isEmpty()) cuit = cuits.first().trimmed();
        }
        base.close();
        if (cuil::esClaveCompleta(cuit)) return cuit;
    } catch (const db::DbError&) {
        // A database that cannot be read is still backed up, under no company.
    }
    return QString::fromLatin1(kSinCuit);
}

// Only regular files matching norvalia-*.fbk, not symlinks, and only those whose names
// fechaDeBackup accepts for `cuit`; anything else in the folder is skipped. Sorted newest first,
// so index 0 is the row elegir preselects.
std::vector<Backup> listar(const QString& folder, const QString& cuit) {
    std::vector<Backup> out;
    const QFileInfoList archivos =
        QDir(folder).entryInfoList({QStringLiteral("norvalia-*.fbk")}, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& f : archivos)
        if (const auto fecha = fechaDeBackup(f.fileName(), cuit))
            out.push_back({f.absoluteFilePath(), *fecha, f.size()});
    std::sort(out.begin(), out.end(), [](const Backup& a, const Backup& b) { return a.fecha > b.fecha; });
    return out;
}

// Omitir is wired to reject the dialog, and hacer passes the window to escribirBackup as
// `ventana`; the bar is indeterminate.
QDialog* crearVentana(QWidget* parent) {
    auto* v = new QDialog(parent);
    v->setObjectName(QStringLiteral("BackupAutomatico"));
    v->setWindowTitle(modal::applicationCaption());
    auto* layout = new QVBoxLayout(v);
    auto* texto = new QLabel(QStringLiteral("Haciendo backup automatico..."), v);
    layout->addWidget(texto);
    // gbak tells nothing of how far it is: the bar says honestly that it works, not a share.
    auto* barra = new QProgressBar(v);
    barra->setObjectName(QStringLiteral("Progreso"));
    barra->setRange(0, 0);
    layout->addWidget(barra);
    auto* omitir = new QPushButton(QStringLiteral("Omitir"), v);
    omitir->setObjectName(QStringLiteral("Omitir"));
    QObject::connect(omitir, &QPushButton::clicked, v, &QDialog::reject);
    layout->addWidget(omitir, 0, Qt::AlignRight);
    return v;
}

// Fails at once with the permission sentence when the automatic folder cannot be made, before any
// CUIT is read or any file is written.
Resultado hacer(const backup::BackupConfig& config, const QDateTime& ahora) {
    Resultado r;
    const QString failure = QString::fromLatin1(backup::kBackupFallido);
    const QString folder = carpeta(config);
    if (!backup::ensureFolder(folder)) {
        r.motivo = failure + QLatin1Char('\n') +
                   db::textoParaUsuario(db::CausaError::SinPermiso, QDir::toNativeSeparators(folder));
        return r;
    }
    // A company on the office's server is not read with the local engine's login: its CUIT is the list's.
    const QString cuit = cuil::esClaveCompleta(config.cuit) ? config.cuit : cuitDeLaBase(config.databaseFile);
    // Two in the same second (the one before a restore and the one at the exit after it)
    // never share a name.
    QDateTime cuando = ahora;
    while (QFileInfo::exists(QDir(folder).filePath(nombreDeBackup(cuit, cuando)))) cuando = cuando.addSecs(1);
    // cuando may lie seconds after ahora: with ahora at 10:15:30 and backups at 10:15:30 and
    // 10:15:31 already there, the loop ends at 10:15:32.
    const QString target = QDir(folder).filePath(nombreDeBackup(cuit, cuando));

    // Owns the parentless window, so it is deleted on every return path of hacer.
    std::unique_ptr<QDialog> ventana(crearVentana(nullptr));
    const backup::BackupEscrito escrito = backup::escribirBackup(config, target, ventana.get());
    r.omitido = escrito.omitido;
    // A skipped backup ends here: nothing is rotated, and hecho stays false.
    if (escrito.omitido) return r;
    if (!escrito.ok) {
        r.motivo = escrito.causa.isEmpty() ? failure : failure + QLatin1Char('\n') + escrito.causa;
        return r;
    }
    r.hecho = true;
    r.archivo = target;
    // Only once the new one is complete; only names this program gave.
    std::vector<QDateTime> fechas;
    // The list includes the file just written. Rotation is judged on ahora's date, and files are
    // removed by names rebuilt from cuit and date, never by the listed paths; a failed removal is
    // ignored.
    for (const Backup& b : listar(folder, cuit)) fechas.push_back(b.fecha);
    for (const QDateTime& f : backupsQueSobran(fechas, ahora.date()))
        QFile::remove(QDir(folder).filePath(nombreDeBackup(cuit, f)));
    return r;
}

void anotarEscritura() { ++restauraciones; }

// Example: 3 committed writes on the connection plus one restore give 4. Without a connection,
// only restores count.
int escrituras(const backup::BackupConfig& config) {
    return restauraciones + (config.connection ? config.connection->committedWrites() : 0);
}

QString archivoDeAviso(const backup::BackupConfig& config) {
    const QFileInfo base(config.databaseFile);
    return QDir(base.absolutePath())
        .filePath(base.completeBaseName() + QStringLiteral(".backup-automatico-fallido.txt"));
}

void alSalir(const backup::BackupConfig& config, int escriturasAlEmpezar) {
    // Nothing happens when the setting is off, when no gbak is configured, or when the count has
    // not grown past the one taken at start.
    if (!Settings::current().backupAutomatico || config.gbak.isEmpty() || escrituras(config) <= escriturasAlEmpezar)
        return;
    const QDateTime ahora = QDateTime::currentDateTime();
    Resultado r;
    try {
        r = hacer(config, ahora);
    } catch (const std::exception&) {
        r.motivo = QString::fromLatin1(backup::kBackupFallido);
    }
    // A skip counts as no failure: no warning file is written.
    if (r.hecho || r.omitido) return;
    const QString aviso =
        QStringLiteral("El backup automatico del %1 a las %2 no se pudo hacer.\n")
            .arg(ahora.toString(QStringLiteral("dd/MM/yyyy")), ahora.toString(QStringLiteral("HH:mm"))) +
        r.motivo;
    try {
        // The exit shows nothing, so this file beside the database is the only record of the
        // failure.
        privado::escribirArchivo(archivoDeAviso(config), aviso.toUtf8());
    } catch (const std::exception&) {
        // Nowhere to keep it: the exit goes on regardless.
    }
}

// The file is removed before its text is shown, so each failure is told only once; an empty file
// is removed silently.
void avisarFalloAnterior(QWidget* parent, const backup::BackupConfig& config) {
    QFile f(archivoDeAviso(config));
    if (!f.open(QIODevice::ReadOnly)) return;
    const QString aviso = QString::fromUtf8(f.readAll());
    f.close();
    f.remove();
    if (!aviso.isEmpty()) modal::error(parent, aviso);
}

namespace {

// The list to choose from; `alElegir` gets the row chosen, and is not called when cancelled.
void elegir(QWidget* parent, const std::vector<Backup>& backups, std::function<void(int)> alElegir) {
    // Relies on `backups` being non-empty (recuperar checks this), since row 0 is selected.
    // Double-clicking a cell also accepts the dialog.
    auto* dialogo = new QDialog(parent);
    dialogo->setObjectName(QStringLiteral("RecuperarBackupAutomatico"));
    dialogo->setWindowTitle(QStringLiteral("Recuperar backup automatico"));
    auto* layout = new QVBoxLayout(dialogo);
    auto* tabla = new QTableWidget(int(backups.size()), 3, dialogo);
    tabla->setObjectName(QStringLiteral("Backups"));
    tabla->setHorizontalHeaderLabels({QStringLiteral("Fecha"), QStringLiteral("Hora"), QStringLiteral("Tamaño")});
    widgets::listaDeLectura(tabla);
    for (int i = 0; i < int(backups.size()); ++i) {
        const Backup& b = backups[size_t(i)];
        tabla->setItem(i, 0, new QTableWidgetItem(b.fecha.toString(QStringLiteral("dd/MM/yyyy"))));
        tabla->setItem(i, 1, new QTableWidgetItem(b.fecha.toString(QStringLiteral("HH:mm:ss"))));
        auto* tamano = new QTableWidgetItem(QLocale().formattedDataSize(b.tamano));
        tamano->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabla->setItem(i, 2, tamano);
    }
    tabla->selectRow(0);
    tabla->resizeColumnsToContents();
    layout->addWidget(tabla);
    auto* botones = new QHBoxLayout;
    auto* recuperar = new QPushButton(QStringLiteral("Recuperar"), dialogo);
    recuperar->setObjectName(QStringLiteral("Recuperar"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), dialogo);
    cancelar->setObjectName(QStringLiteral("Cancelar"));
    QObject::connect(recuperar, &QPushButton::clicked, dialogo, &QDialog::accept);
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    QObject::connect(tabla, &QTableWidget::cellDoubleClicked, dialogo, &QDialog::accept);
    botones->addStretch();
    botones->addWidget(recuperar);
    botones->addWidget(cancelar);
    layout->addLayout(botones);
    // The row is read when the dialog closes and can be -1 when no row is current; the callback
    // passed by recuperar checks its range.
    modal::abrir(dialogo, [tabla, alElegir = std::move(alElegir)](int resultado) {
        if (resultado == QDialog::Accepted) alElegir(tabla->currentRow());
    });
}

}  // namespace

// Lists by the CUIT read from the file itself, not by config.cuit; ::recuperarBackup later still
// refuses a backup of another company than config.cuit.
void recuperar(QWidget* parent, backup::BackupConfig config, std::function<void()> alReemplazar) {
    if (config.gbak.isEmpty()) return;
    const std::vector<Backup> backups = listar(carpeta(config), cuitDeLaBase(config.databaseFile));
    if (backups.empty()) {
        modal::aviso(parent, QStringLiteral("No hay backups automaticos de esta empresa."));
        return;
    }
    elegir(parent, backups,
           [parent, config = std::move(config), backups, alReemplazar = std::move(alReemplazar)](int elegido) mutable {
               // Drops -1 and any row outside the list.
               if (elegido < 0 || elegido >= int(backups.size())) return;
               config.restoreFrom = backups[size_t(elegido)].ruta;
               // A wrong choice can be undone: the database it replaces is kept as one more.
               config.beforeReplacing = [config]() -> QString {
                   const Resultado r = hacer(config);
                   if (r.hecho) return QString();
                   return r.omitido ? QStringLiteral("No se hizo el backup automatico de la Base de Datos actual.")
                                    : r.motivo;
               };
               // A successful restore also calls anotarEscritura, so the exit backs up the
               // restored database.
               if (::recuperarBackup(parent, config)) alReemplazar();
           });
}

}  // namespace automaticos
