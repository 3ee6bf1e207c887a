#pragma once
#include <QString>

// Start-up: embedded engine, settings, connection holders, local database, main window.
int runApplication(int argc, char** argv);

// What SIGTERM / SIGINT do: "Salir" on the main window, or ending the message loop before it exists.
void salirPorSenal();

// Loads Qt's own Spanish texts (print preview, print and file dialogs, standard buttons), from
// the program's folder or else from Qt's translations folder. False when neither has them.
bool cargarTraduccionesQt(const QString& programDir);

// The windows are laid out for Tahoma 8. Where the system lacks it, a Tahoma from the
// program's "fonts" folder or from Debian's fonts-wine is registered; wider fallback fonts
// would cut column titles and labels. False when no Tahoma could be found.
bool cargarFuenteTahoma(const QString& programDir);
