#include "app/startup.h"

#include <QDir>
#include <QPointer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>
#include <cstdio>

#include "core/error_report.h"
#include "app/menu.h"
#include "core/modulo_database.h"
#include "core/modulo_norvalia.h"
#include "core/paths.h"
#include "core/settings.h"
#include "app/signals.h"
#include "app/esquema_local.h"
#include "app/single_instance.h"
#include "app/startup_checks.h"
#include "app/instalacion.h"
#include "app/window_registry.h"
#include "data/embedded.h"
#include "modal/modal.h"
#include "settlement/liquidacion_datos.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/ventana_nativa.h"

bool cargarFuenteTahoma(const QString& programDir) {
    if (QFontInfo(QFont(QStringLiteral("Tahoma"))).family() == QLatin1String("Tahoma")) return true;
    bool found = false;
    for (const QString& dir : {programDir + QStringLiteral("/fonts"), QStringLiteral("/usr/share/wine/fonts")}) {
        for (const char* file : {"tahoma.ttf", "tahomabd.ttf"}) {
            const QString path = dir + '/' + QLatin1String(file);
            if (QFileInfo::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) found = true;
        }
        if (found) break;
    }
    return found;
}

namespace {
// Qt's Spanish says "fichero" where the program and the office say "archivo" (same gender and
// number, so the sentences around the word stay right).
class TraductorQt : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override {
        QString t = QTranslator::translate(context, sourceText, disambiguation, n);
        t.replace(QStringLiteral("fichero"), QStringLiteral("archivo"));
        t.replace(QStringLiteral("Fichero"), QStringLiteral("Archivo"));
        return t;
    }
};
}  // namespace

bool cargarTraduccionesQt(const QString& programDir) {
    auto* traductor = new TraductorQt(QCoreApplication::instance());
    const QString nombre = QStringLiteral("qtbase_es");
    if (traductor->load(nombre, programDir) ||
        traductor->load(nombre, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return QCoreApplication::installTranslator(traductor);
    }
    delete traductor;
    return false;
}

namespace {

// Periods saved by earlier versions carry a total a few cents away from their lines' deposit;
// a failure here leaves them for the next start.
void corregirImportesGuardados(db::Database& base) {
    try {
        db::Transaction tr(base, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
        db::Statement st(base, tr);
        settlement::corregirImportesGuardados(tr, st);
    } catch (const db::DbError&) {
    }
}

}  // namespace

int runApplication(int argc, char** argv) {
    NorvaliaApplication app(argc, argv);
    QApplication::setApplicationName("norvalia");
    QApplication::setApplicationDisplayName(QStringLiteral("Retenciones NORVALIA"));
    // Amounts follow the system's separators; a system without a Spanish locale gets Argentina's.
    if (QLocale::system().language() != QLocale::Spanish)
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));

    const bool comprobacion = inicio::comprobacionPedida(QCoreApplication::arguments());
    if (comprobacion) inicio::responderMensajesSinUsuario();
    inicio::aplicarIdentidad();
    bool configuracionNueva = false;
    Settings settings = inicio::cargarConfiguracion(QCoreApplication::applicationDirPath(), &configuracionNueva);
    Settings::setCurrent(settings);
    const QString claves = Settings::protegerArchivo(settings.settingsFile);
    if (!claves.isEmpty()) {
        std::fprintf(stderr, "%s\n", claves.toLocal8Bit().constData());
        modal::message(nullptr, claves);
    }
    cargarTraduccionesQt(settings.programDir);
    cargarFuenteTahoma(settings.programDir);
    const db::EmbeddedEngine motor = db::prepareEmbeddedEngine(settings.firebirdRoot, raizFirebirdPrivada());
    if (!motor.problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", motor.problem.toLocal8Bit().constData());
        modal::error(nullptr, motor.problem);
        return 1;
    }

    const QString baseLocal = settings.localDatabase;
    senales::instalar(salirPorSenal);
    // A window destroyed by another program: the main window ends the program like "Salir".
    modal::vigilarVentanasNativas([](QWidget* ventana) {
        if (ventana == Fmenu)
            salirPorSenal();
        else
            ventana->close();
    });
    const std::unique_ptr<BloqueoBase> bloqueo =
        tomarBaseLocal(baseLocal, settings.backupFolder, settings.effectiveExportFolder());
    if (!bloqueo) return 1;

    DataModule1 = new TDataModule1;
    DataModule2 = new TDataModule2;

    int rc = 1;
    const inicio::PrimerInicio primero = inicio::crearBasesFaltantes(settings, configuracionNueva);
    if (!primero.aviso.isEmpty()) modal::message(nullptr, primero.aviso);
    // A database created just now gets the lock on its file too.
    if (primero.fallo.isEmpty()) bloqueo->tomarArchivoDeLaBase();
    const QString failure = !primero.fallo.isEmpty() ? primero.fallo
                            : bloqueo->estado() != BloqueoBase::Estado::Tomado
                                ? bloqueo->mensaje()
                                : abrirBaseLocal(*DataModule1, baseLocal);
    if (!failure.isEmpty()) {
        modal::error(nullptr, failure);
    } else {
        esquema::agregarIndicesFaltantes(DataModule1->ibd1);
        try {
            esquema::agregarTablasFaltantes(DataModule1->ibd1);
        } catch (const db::DbError&) {
            // A database that cannot take them still opens; a sending then fails whole.
        }
        corregirImportesGuardados(DataModule1->ibd1);
        QPointer<TFmenu> menu = Fmenu = new TFmenu;
        windows::liberarAlCerrar(Fmenu);
        Fmenu->show();
        if (comprobacion) inicio::cerrarTrasLasVerificaciones(Fmenu);
        rc = app.exec();
        delete menu;  // still there when the loop ended before its deferred deletion ran
        Fmenu = nullptr;
    }
    delete DataModule2;
    DataModule2 = nullptr;
    delete DataModule1;
    DataModule1 = nullptr;
    return rc;
}
