// Creates the databases the program needs beside it, when they are missing:
//   norvalia.fdb     the local database (schema and delivered data)
//   union_demo.fdb   a stand-in for the union's server, for trying the program out
// Usage: crear_bases <scripts folder> <program folder>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "core/crear_base.h"
#include "data/dberror.h"
#include "data/embedded.h"

namespace {

void create(const QString& path, const QStringList& scripts) {
    if (QFileInfo::exists(path)) return;
    crearBaseDesdeScripts(path, scripts);
    std::printf("Creada %s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "uso: crear_bases <carpeta de scripts> <carpeta del programa>\n");
        return 2;
    }
    const QDir scripts(QString::fromLocal8Bit(argv[1]));
    const QDir target(QString::fromLocal8Bit(argv[2]));
    // The same engine configuration the program uses, so both share the lock folder.
    db::prepareEmbeddedEngine(target.absoluteFilePath("firebird"));
    try {
        create(target.absoluteFilePath("norvalia.fdb"),
               {scripts.absoluteFilePath("local_schema.sql"), scripts.absoluteFilePath("local_seed.sql")});
        create(target.absoluteFilePath("union_demo.fdb"), {scripts.absoluteFilePath("union_schema.sql")});
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
