#include "app/startup.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

#include "core/error_report.h"
#include "app/menu.h"
#include "core/modulo_database.h"
#include "core/modulo_norvalia.h"
#include "core/paths.h"
#include "core/settings.h"
#include "plataforma/signals.h"
#include "core/esquema_local.h"
#include "plataforma/single_instance.h"
#include "app/startup_checks.h"
#include "backup/restos.h"
#include "envio/exportfile.h"
#include "app/instalacion.h"
#include "app/window_registry.h"
#include "core/empresa_abierta.h"
#include "app/empresas_datos.h"
#include "app/empresas_ventana.h"
#include "core/empresa_servidor.h"
#include "core/espera.h"
#include "core/empresas.h"
#include "reference/empresa_datos.h"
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

// Start-up: refuses a database on a network folder, takes the lock of the local database, or
// shows why not (also on the error output) and gives nothing; with the lock held, removes what
// an interrupted backup or restore left, and the provisional files of sendings killed outright
// in the export folder.
std::unique_ptr<BloqueoBase> tomarBaseLocal(const QString& databaseFile, const QString& backupFolder,
                                            const QString& exportFolder) {
    const QString enRed = motivoBaseEnRed(databaseFile);
    if (!enRed.isEmpty()) {
        std::fprintf(stderr, "%s\n", enRed.toLocal8Bit().constData());
        modal::error(nullptr, enRed);
        return nullptr;
    }
    auto bloqueo = std::make_unique<BloqueoBase>(databaseFile);
    if (bloqueo->estado() != BloqueoBase::Estado::Tomado) {
        std::fprintf(stderr, "%s\n", bloqueo->mensaje().toLocal8Bit().constData());
        modal::error(nullptr, bloqueo->mensaje());
        return nullptr;
    }
    backup::limpiarRestos(databaseFile, backupFolder);
    envio::limpiarProvisoriosExporta(exportFolder);
    return bloqueo;
}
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
        db::UnitOfWork tr(base);
        settlement::corregirImportesGuardados(tr);
    } catch (const db::DbError&) {
    }
}

// The company to open at start: the one named by "--empresa CUIT", the chooser's when the
// installation knows more than one, or its own database. Nothing when the chooser was closed
// (empty `problema`) or the CUIT is not a known company.
std::optional<empresa_abierta::Cambio> empresaInicial(const QStringList& args, QString* problema) {
    auto& lista = empresa_abierta::lista();
    const int opcion = args.indexOf(QStringLiteral("--empresa"));
    if (opcion >= 0) {
        const QString cuit = args.value(opcion + 1);
        // A company whose CUIT was never read yet is asked for it now.
        if (empresas::buscarPorCuit(lista, cuit) < 0)
            for (empresas::Empresa& e : lista)
                if (e.cuit.isEmpty()) {
                    const empresas_datos::Resumen r = empresas_datos::leerResumen(e);
                    if (r.problema.isEmpty()) e.cuit = r.cuit;
                }
        const int i = empresas::buscarPorCuit(lista, cuit);
        if (i < 0) {
            *problema = QStringLiteral("La empresa CUIT %1 no esta en la lista de empresas.").arg(cuit);
            return std::nullopt;
        }
        return empresa_abierta::Cambio{i, false};
    }
    if (lista.size() <= 1) return empresa_abierta::Cambio{0, false};
    return elegirEmpresa(nullptr);
}

QString abrirBaseDeServidor(TDataModule1& dm, const empresas::Empresa& e, empresa_servidor::Bloqueo& bloqueo,
                            std::chrono::milliseconds pedido) {
    empresa_servidor::configurar(dm.ibd1, e, pedido);
    try {
        empresa_servidor::Sesion::abrir(dm.ibd1, bloqueo);
    } catch (const db::DbError& err) {
        return QStringLiteral("No se pudo abrir la empresa en el servidor:\n%1\n\n%2\n\nEl programa se cerrara.")
            .arg(e.base, db::textoParaUsuario(err));
    }
    return QString();
}

QString razonSocialDelServidor(db::Database& base) {
    db::UnitOfWork tr(base);
    return empresa_datos::DatosEmpresa(tr).cargar().nombre;
}

// Opens the company at `posicion` with its lock, runs the frame until it closes, and frees
// everything again. The code the program ends with.
int abrirEmpresa(NorvaliaApplication& app, Settings settings, int posicion, bool configuracionNueva, bool comprobacion,
                 bool abrirDatos) {
    const empresas::Empresa empresa = empresa_abierta::lista()[size_t(posicion)];
    settings.localDatabase = empresa.base;
    Settings::setCurrent(settings);
    empresa_abierta::fijarActual(posicion);

    std::unique_ptr<BloqueoBase> bloqueo;
    // Let go after the company's connection closes; while the company is open the session keeps it.
    std::unique_ptr<empresa_servidor::Bloqueo> bloqueoServidor;
    const empresa_servidor::Plazos plazos = empresa_servidor::Plazos::deSettings();
    if (empresa.enServidor()) {
        // The server's answers are waited for off this thread, so that windows go on painting.
        empresa_servidor::Intento intento;
        espera::enOtroHilo([&] {
            intento = empresa_servidor::Bloqueo::intentar(empresa, razonSocialDelServidor, plazos,
                                                          empresa_servidor::preguntarTomar);
        });
        if (!intento.bloqueo) {
            std::fprintf(stderr, "%s\n", intento.mensaje.toLocal8Bit().constData());
            modal::error(nullptr, intento.mensaje);
            return 1;
        }
        if (!intento.aviso.isEmpty()) modal::message(nullptr, intento.aviso);
        bloqueoServidor = std::move(intento.bloqueo);
    } else {
        bloqueo = tomarBaseLocal(empresa.base, settings.backupFolder, settings.effectiveExportFolder());
        if (!bloqueo) return 1;
    }

    DataModule1 = new TDataModule1;
    DataModule2 = new TDataModule2;

    int rc = 1;
    QString failure;
    std::unique_ptr<empresa_servidor::Sesion> sesion;
    if (empresa.enServidor()) {
        espera::enOtroHilo(
            [&] { failure = abrirBaseDeServidor(*DataModule1, empresa, *bloqueoServidor, plazos.pedido); });
        if (failure.isEmpty())
            sesion = std::make_unique<empresa_servidor::Sesion>(empresa, DataModule1->ibd1, std::move(bloqueoServidor),
                                                                plazos, razonSocialDelServidor,
                                                                empresa_servidor::preguntarTomar);
    } else {
        // Only the installation's own database is made on a first start; a company's is made when it is added.
        const inicio::PrimerInicio primero =
            posicion == 0 ? inicio::crearBasesFaltantes(settings, configuracionNueva) : inicio::PrimerInicio{};
        if (!primero.aviso.isEmpty()) modal::message(nullptr, primero.aviso);
        // A database created just now gets the lock on its file too.
        if (primero.fallo.isEmpty()) bloqueo->tomarArchivoDeLaBase();
        failure = !primero.fallo.isEmpty()                           ? primero.fallo
                  : bloqueo->estado() != BloqueoBase::Estado::Tomado ? bloqueo->mensaje()
                                                                     : abrirBaseLocal(*DataModule1, empresa.base);
    }
    if (!failure.isEmpty()) {
        modal::error(nullptr, failure);
    } else {
        espera::sobre(DataModule1->ibd1, [] {
            esquema::agregarIndicesFaltantes(DataModule1->ibd1);
            try {
                esquema::agregarTablasFaltantes(DataModule1->ibd1);
            } catch (const db::DbError&) {
                // A database that cannot take them still opens; a sending then fails whole.
            }
            corregirImportesGuardados(DataModule1->ibd1);
        });
        QPointer<TFmenu> menu = Fmenu = new TFmenu;
        windows::liberarAlCerrar(Fmenu);
        Fmenu->nombrarEmpresa();
        Fmenu->show();
        if (abrirDatos) QTimer::singleShot(0, Fmenu, &TFmenu::Datos1Click);
        if (comprobacion) inicio::cerrarTrasLasVerificaciones(Fmenu);
        rc = app.exec();
        delete menu;  // still there when the loop ended before its deferred deletion ran
        Fmenu = nullptr;
    }
    if (sesion) bloqueoServidor = sesion->terminar();
    sesion.reset();
    delete DataModule2;
    DataModule2 = nullptr;
    delete DataModule1;
    DataModule1 = nullptr;
    return rc;
}

}  // namespace

void salirPorSenal() {
    if (Fmenu) {
        Fmenu->salirPorSenal();
        return;
    }
    if (auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialogo->done(QDialog::Rejected);
    QCoreApplication::exit(0);
}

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

    senales::instalar(salirPorSenal);
    // A window destroyed by another program: the main window ends the program like "Salir".
    modal::vigilarVentanasNativas([](QWidget* ventana) {
        if (ventana == Fmenu)
            salirPorSenal();
        else
            ventana->close();
    });

    empresa_abierta::fijarLista(empresas::conLaPrimera(empresas::leer(settings.settingsFile), settings.localDatabase),
                                settings.settingsFile);
    QString sinEmpresa;
    const std::optional<empresa_abierta::Cambio> elegida = empresaInicial(QCoreApplication::arguments(), &sinEmpresa);
    if (!elegida) {
        if (sinEmpresa.isEmpty()) return 0;
        std::fprintf(stderr, "%s\n", sinEmpresa.toLocal8Bit().constData());
        modal::error(nullptr, sinEmpresa);
        return 1;
    }
    int rc = 1;
    bool abrirDatos = elegida->abrirDatos;
    int anterior = -1;
    for (int posicion = elegida->posicion;;) {
        rc = abrirEmpresa(app, settings, posicion, configuracionNueva, comprobacion, abrirDatos);
        std::optional<empresa_abierta::Cambio> cambio = empresa_abierta::tomarCambio();
        // A company that cannot be opened after a change: back to the one that was open.
        if (!cambio && rc != 0 && anterior >= 0 && anterior != posicion)
            cambio = empresa_abierta::Cambio{anterior, false};
        if (!cambio) break;
        anterior = rc == 0 ? posicion : -1;
        posicion = cambio->posicion;
        abrirDatos = cambio->abrirDatos;
    }
    return rc;
}
