#include "data/embedded.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace db {
namespace {

EmbeddedEngine& prepared() { static EmbeddedEngine e; return e; }

const char* const kSystemIntl[] = {
    "/usr/lib/x86_64-linux-gnu/firebird/3.0/intl/libfbintl.so",
    "/etc/firebird/3.0/fbintl.conf",
};

void copyIfMissing(const QString& from, const QString& to) {
    if (QFile::exists(to) || !QFile::exists(from)) return;
    QFile::copy(from, to);  // a copy, not a link: the engine resolves links to the system root
}

}  // namespace

EmbeddedEngine prepareEmbeddedEngine(const QString& rootFolder) {
    if (!prepared().rootFolder.isEmpty()) return prepared();
    EmbeddedEngine e;
    e.rootFolder = QDir(rootFolder).absolutePath();
    e.lockFolder = e.rootFolder + "/lock";
    QDir().mkpath(e.rootFolder + "/intl");
    QDir().mkpath(e.lockFolder);
    QFile conf(e.rootFolder + "/firebird.conf");
    const QByteArray wanted = "# Written by the program: share database files between processes.\nServerMode = SuperClassic\n";
    if (!conf.exists() || (conf.open(QIODevice::ReadOnly) && conf.readAll() != wanted)) {
        conf.close();
        if (conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) conf.write(wanted);
    }
    conf.close();
    copyIfMissing(kSystemIntl[0], e.rootFolder + "/intl/libfbintl.so");
    copyIfMissing(kSystemIntl[1], e.rootFolder + "/intl/fbintl.conf");
    setenv("FIREBIRD", e.rootFolder.toLocal8Bit().constData(), 1);
    setenv("FIREBIRD_LOCK", e.lockFolder.toLocal8Bit().constData(), 1);
    prepared() = e;
    return e;
}

EmbeddedEngine currentEmbeddedEngine() { return prepared(); }

QProcessEnvironment embeddedEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!prepared().rootFolder.isEmpty()) {
        env.insert("FIREBIRD", prepared().rootFolder);
        env.insert("FIREBIRD_LOCK", prepared().lockFolder);
    }
    return env;
}

}  // namespace db
