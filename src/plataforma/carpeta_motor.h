#pragma once
#include <QString>

namespace db {

// The embedded engine reads its configuration (firebird.conf, plugins.conf, databases.conf,
// ...) and loads code (the intl module, lib/, whatever plugins.conf names) from its root
// folder, and writes its lock files in the lock folder; it follows links in both. Another
// user who can write there, or who owns them, could run code as this user or steer the
// engine's writes onto the user's files. So a folder is used only when it, every folder above
// it (unless sticky, as /tmp is) and what the engine takes from it belong to this user (or
// root) and only the owner may write there.
struct CarpetaInsegura {
    QString ruta;     // the folder or file that fails
    QString causa;    // what is wrong with it
    QString arreglo;  // the command that fixes it
    bool vacio() const { return ruta.isEmpty(); }
};

// Looks at `rootFolder` (which may not exist yet: then at the folders above it) and at
// everything it holds: the folder is trusted whole or not at all. Every entry but those of
// lock/ (the engine's lock files, 0660) must pass the rule above and none may be a link; every
// module or included file that a configuration in it names (plugins.conf, fbintl.conf, a
// plugin's .conf, ...) must lie inside it. Empty when it may be used.
CarpetaInsegura revisarCarpetaMotor(const QString& rootFolder);

// The message that names the folder, why it is not used, and the fix.
QString mensajeCarpetaInsegura(const CarpetaInsegura& c);

}  // namespace db
