// The lock file beside the database is never written through something another user could
// have planted at its name in a shared folder: a link (to a file or to nothing yet), a hard
// link, a FIFO, a file of another user. Each is refused with a message naming the file, and
// the file it leads to keeps its content.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "plataforma/single_instance.h"

namespace {

constexpr uid_t kOtro = 65534;  // nobody
const QByteArray kAjeno = "datos de la victima\n";

QByteArray leer(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no se pudo leer>");
}

bool escribir(const QString& path, const QByteArray& datos) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(datos) == datos.size();
}

TEST(BloqueoBaseTest, WhatIsPlantedAtTheLockFilesNameIsRefused) {
    struct Caso {
        const char* nombre;
        bool necesitaRoot;
        // Prepares the lock file's name; `victima` is a file of the user elsewhere.
        std::function<bool(const QString& lock, const QString& victima)> preparar;
        const char* causa;  // nullptr: the lock is taken
    };
    const Caso casos[] = {
        {"nothing there: a first start", false, [](auto&, auto&) { return true; }, nullptr},
        {"a plain file of this user left by an earlier start", false,
         [](const QString& lock, auto&) { return escribir(lock, "12345\n"); }, nullptr},
        {"a link to a file of the user", false,
         [](const QString& lock, const QString& victima) { return QFile::link(victima, lock); }, "enlace"},
        {"a link to a name that does not exist yet", false,
         [](const QString& lock, const QString& victima) { return QFile::link(victima + ".nueva", lock); }, "enlace"},
        {"a hard link to a file of the user", false,
         [](const QString& lock, const QString& victima) {
             return ::link(QFile::encodeName(victima).constData(), QFile::encodeName(lock).constData()) == 0;
         },
         "enlace duro"},
        {"a FIFO", false,
         [](const QString& lock, auto&) { return ::mkfifo(QFile::encodeName(lock).constData(), 0666) == 0; },
         "archivo comun"},
        {"a file of another user", true,
         [](const QString& lock, auto&) {
             return escribir(lock, "1\n") && ::chown(QFile::encodeName(lock).constData(), kOtro, kOtro) == 0;
         },
         "otro usuario"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.necesitaRoot && ::geteuid() != 0) {
            std::printf("skipped \"%s\": a file of another user needs root to be made\n", c.nombre);
            continue;
        }
        QTemporaryDir tmp(QDir::tempPath() + "/norvalia-bloqueo-XXXXXX");
        ASSERT_TRUE(tmp.isValid());
        const QString base = tmp.filePath("compartida/norvalia.fdb");
        const QString victima = tmp.filePath("casa/importante.txt");
        ASSERT_TRUE(QDir().mkpath(tmp.filePath("compartida")) && QDir().mkpath(tmp.filePath("casa")));
        ASSERT_TRUE(escribir(victima, kAjeno));
        const QString lock = BloqueoBase::archivoDe(base);
        ASSERT_TRUE(c.preparar(lock, victima));

        BloqueoBase bloqueo(base);
        if (!c.causa) {
            EXPECT_EQ(bloqueo.estado(), BloqueoBase::Estado::Tomado) << bloqueo.mensaje().toStdString();
            EXPECT_EQ(leer(lock), QByteArray::number(::getpid()) + '\n');
            // The single-instance rule holds: a second start on the same database is told.
            EXPECT_EQ(BloqueoBase(base).estado(), BloqueoBase::Estado::EnUso);
        } else {
            EXPECT_EQ(bloqueo.estado(), BloqueoBase::Estado::Inseguro);
            const QString mensaje = bloqueo.mensaje();
            EXPECT_TRUE(mensaje.contains(QDir::toNativeSeparators(lock))) << mensaje.toStdString();
            EXPECT_TRUE(mensaje.contains(c.causa)) << mensaje.toStdString();
        }
        EXPECT_EQ(leer(victima), kAjeno);
        EXPECT_FALSE(QFileInfo::exists(victima + ".nueva"));
    }
}

}  // namespace
