#pragma once
#include <QProcessEnvironment>
#include <QString>

namespace db {

// The embedded engine shares database files with other processes (gbak, a second program)
// only when every process runs with ServerMode = SuperClassic and the same lock folder.
// prepareEmbeddedEngine() writes that configuration into a Firebird root folder of our own
// (with the copies of the intl module the engine needs) and points this process at it
// through FIREBIRD and FIREBIRD_LOCK. Call it before the first connection; later calls
// with the same folder do nothing.
//
// A root folder that other users may write, or that holds what they own (a planted intl module,
// a link in the lock folder), is not used: the engine then runs from `privateFolder` (the user's
// own cache, made 0700), or, without one or when that one fails too, nothing is prepared and
// `problem` names the folder and the fix.
struct EmbeddedEngine {
    QString rootFolder;
    QString lockFolder;
    QString problem;  // why no folder could be used; empty when prepared
};
EmbeddedEngine prepareEmbeddedEngine(const QString& rootFolder, const QString& privateFolder = QString());
// The choice alone: the folder prepareEmbeddedEngine would use, creating nothing but `privateFolder`.
EmbeddedEngine chooseEmbeddedRoot(const QString& rootFolder, const QString& privateFolder);
// The engine this process prepared (empty when none was).
EmbeddedEngine currentEmbeddedEngine();
// Environment for a child process (gbak) that must open the same files as this process.
QProcessEnvironment embeddedEnvironment();

}  // namespace db
