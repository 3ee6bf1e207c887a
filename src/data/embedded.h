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
struct EmbeddedEngine {
    QString rootFolder;
    QString lockFolder;
};
EmbeddedEngine prepareEmbeddedEngine(const QString& rootFolder);
// The engine this process prepared (empty when none was).
EmbeddedEngine currentEmbeddedEngine();
// Environment for a child process (gbak) that must open the same files as this process.
QProcessEnvironment embeddedEnvironment();

}  // namespace db
