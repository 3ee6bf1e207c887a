#pragma once
#include <QString>

// Where the program finds its own files and where it keeps each user's data.
//
// A copy that carries its settings file or its database beside the executable (a portable
// copy, or the build folder as the run script prepares it) keeps everything there, as it
// always did. Otherwise the program is an installed one: every user gets the database, the
// settings and the export files in the user's own folders, found through QStandardPaths
// (which follows the XDG variables), because the executable's folder belongs to root.
struct Ubicaciones {
    bool portable = false;
    QString programDir;    // the executable's folder
    QString sharedDir;     // templates, help and database scripts
    QString settingsFile;  // norvalia.ini
    QString dataDir;       // local database and the demo union database
    QString firebirdRoot;  // embedded engine: configuration, intl copies and lock folder
    QString exportFolder;  // default folder of the export files

    QString localDatabase() const;      // <dataDir>/norvalia.fdb
    QString demoUnionDatabase() const;  // <dataDir>/union_demo.fdb
};

// Looks at the files beside the executable and at the user's folders; creates nothing.
Ubicaciones resolverUbicaciones(const QString& programDir);
// The same with the writability of the program's folder given (root may write anywhere).
Ubicaciones resolverUbicaciones(const QString& programDir, bool programDirWritable);

// The embedded engine's folder in the user's own cache: where it runs when the program's
// folder may not hold it.
QString raizFirebirdPrivada();

// Everything beside the program: the layout of a portable copy.
Ubicaciones ubicacionesJuntoAlPrograma(const QString& programDir);
