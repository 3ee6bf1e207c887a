#pragma once
#include <QString>
#include <QStringList>

#include "core/settings.h"

class QWidget;

// Start-up steps that depend on where and how the program is installed: which files it
// uses, the user's first start, its identity on the desktop, and the unattended start check.
namespace inicio {

// Name, version, desktop entry and the program's icon for every window (MDI children too).
void aplicarIdentidad();

// Finds the program's files and the user's folders, loads the settings, and on a user's
// first start writes the settings file with the defaults (owner-only) so that the office
// finds and edits it. Points the report templates at the shared folder and makes sure the
// database's folder and the export folder exist. `archivoNuevo` tells whether the settings file was written now.
Settings cargarConfiguracion(const QString& programDir, bool* archivoNuevo = nullptr);

struct PrimerInicio {
    QString aviso;  // what was created, for the user; empty when nothing was
    QString fallo;  // why the local database could not be created; empty on success
};
// When the local database is missing, creates it from the shipped schema and seed and, when
// the settings name the demo union database beside it and it is missing too, that one from
// the union's schema. Needs the embedded engine prepared.
PrimerInicio crearBasesFaltantes(const Settings& s, bool configuracionNueva);

// The unattended start check ("--comprobar-inicio"), used to try an installed program: every
// message is answered with its safe button and written to the standard error; once the main
// window has run its start checks, "Ventana principal abierta: <title>" and its status notes
// ("Nota: ...") go to the standard output and the window is closed, which ends the program with code 0 (3 if the window did
// not stay open).
inline const char kOpcionComprobacion[] = "--comprobar-inicio";
bool comprobacionPedida(const QStringList& arguments);
void responderMensajesSinUsuario();
void cerrarTrasLasVerificaciones(QWidget* mainWindow);

}  // namespace inicio
