#include "app/instalacion.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <cstdio>

#include "app/menu.h"
#include "core/crear_base.h"
#include "plataforma/archivo_privado.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "report/report.h"

#ifndef NORVALIA_VERSION
#error "NORVALIA_VERSION comes from the project's version in CMakeLists.txt"
#endif
// The package's major version is the number the union's server checks at start.
static_assert(NORVALIA_VERSION_MAJOR == TFmenu::kVersion, "project version and the checked version differ");

namespace inicio {

void aplicarIdentidad() {
    QApplication::setApplicationVersion(QStringLiteral(NORVALIA_VERSION));
    // Lets the desktop match the windows with the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("ar.org.norvalia.retenciones"));
    QIcon icono;
    icono.addFile(QStringLiteral(":/norvalia/norvalia-48.png"), QSize(48, 48));
    icono.addFile(QStringLiteral(":/norvalia/norvalia-256.png"), QSize(256, 256));
    QApplication::setWindowIcon(icono);
}

Settings cargarConfiguracion(const QString& programDir, bool* archivoNuevo) {
    const Ubicaciones u = resolverUbicaciones(programDir);
    Settings s = Settings::load(u);
    bool nuevo = false;
    if (!u.portable && !QFileInfo::exists(s.settingsFile)) nuevo = s.save(s.settingsFile);
    if (archivoNuevo) *archivoNuevo = nuevo;
    report::setTemplateFolder(s.sharedDir);
    // The database's folder exists before the database: its lock file is taken beside it first.
    // Both folders hold personal data: one the program makes is closed to other users (one
    // that already exists, a portable copy's own folder, keeps its mode).
    privado::crearCarpeta(QFileInfo(s.localDatabase).absolutePath());
    if (!s.exportFolder.isEmpty()) privado::crearCarpeta(s.exportFolder);
    return s;
}

PrimerInicio crearBasesFaltantes(const Settings& s, bool configuracionNueva) {
    PrimerInicio r;
    if (QFileInfo::exists(s.localDatabase)) return r;
    const QDir scripts(s.sharedDir);
    try {
        crearBaseDesdeScripts(s.localDatabase,
                              {scripts.filePath("local_schema.sql"), scripts.filePath("local_seed.sql")});
    } catch (const db::DbError& e) {
        r.fallo =
            QStringLiteral("No se pudo crear la base de datos local:\n%1\n\nMotivo: %2\n\nEl programa se cerrara.")
                .arg(QDir::toNativeSeparators(s.localDatabase), e.message());
        return r;
    }
    r.aviso = QStringLiteral("Primer inicio: se creo la base de datos local\n%1")
                  .arg(QDir::toNativeSeparators(s.localDatabase));
    const QString demo = QFileInfo(s.localDatabase).absoluteDir().filePath(QStringLiteral("union_demo.fdb"));
    if (QDir::cleanPath(s.unionDatabase) == demo && !QFileInfo::exists(demo)) {
        try {
            crearBaseDesdeScripts(demo, {scripts.filePath("union_schema.sql")});
            r.aviso +=
                QStringLiteral("\n\ny la base de demostracion del sindicato\n%1").arg(QDir::toNativeSeparators(demo));
        } catch (const db::DbError&) {
            // Without it the program works as with an unreachable union server.
        }
    }
    if (configuracionNueva)
        r.aviso += QStringLiteral("\n\nLa configuracion esta en\n%1").arg(QDir::toNativeSeparators(s.settingsFile));
    return r;
}

bool comprobacionPedida(const QStringList& arguments) { return arguments.contains(QLatin1String(kOpcionComprobacion)); }

void responderMensajesSinUsuario() {
    modal::setResponder([](const modal::Request& r) {
        std::fprintf(stderr, "Mensaje: %s\n", qPrintable(QString(r.text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stderr);
        switch (r.kind) {
            case modal::Kind::Message:
                return 1;
            case modal::Kind::Choice:
                return r.defaultButton;
            case modal::Kind::OkCancel:
            case modal::Kind::Dialog:
            case modal::Kind::OpenFile:
            case modal::Kind::SaveFile:
            case modal::Kind::OpenFiles:
            case modal::Kind::Folder:
                return 0;
        }
        return 0;
    });
}

void cerrarTrasLasVerificaciones(QWidget* mainWindow) {
    // Queued after the window's own start checks, which its first showing queues.
    QTimer::singleShot(0, qApp, [ventana = QPointer<QWidget>(mainWindow)] {
        if (!ventana || !ventana->isVisible()) {
            std::fprintf(stderr, "La ventana principal no quedo abierta.\n");
            QCoreApplication::exit(3);
            return;
        }
        std::printf("Ventana principal abierta: %s\n", qPrintable(ventana->windowTitle()));
        // The start checks leave their quiet notes (no union server, ...) in the status bar.
        for (const QLabel* nota : ventana->findChildren<QLabel*>(QStringLiteral("NotaConexion")))
            if (!nota->text().isEmpty()) std::printf("Nota: %s\n", qPrintable(nota->text()));
        std::fflush(stdout);
        ventana->close();
    });
}

}  // namespace inicio
