// Files under fixed or guessable names: written into a new file beside the final name and
// renamed over it, so that a link planted at either name is never followed, the final name
// holds the old file or the whole new one, and a failure keeps the system's error number.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "core/settings.h"
#include "plataforma/archivo_privado.h"
#include "data/dberror.h"
#include "support/disco_chico.h"
#include "support/enlace_plantado.h"
#include "support/modo.h"
#include "envio/exportfile.h"

namespace {

QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A folder every user may write into, as a shared export folder often is.
void abrirATodos(const QString& carpeta) { ASSERT_EQ(::chmod(QFile::encodeName(carpeta).constData(), 0777), 0); }

QStringList temporales(const QString& carpeta) {
    return QDir(carpeta).entryList({"*.tmp"}, QDir::Files | QDir::System);
}

// Each of the program's writers, given the final name.
struct Escritor {
    const char* nombre;
    std::function<void(const QString&)> escribir;
};

const Escritor kEscritores[] = {
    {"bytes", [](const QString& r) { privado::escribirArchivo(r, QByteArray("contenido nuevo")); }},
    {"writer callback",
     [](const QString& r) {
         privado::escribirArchivo(r, [](QIODevice& d) { return d.write("contenido ") == 10 && d.write("nuevo") == 5; });
     }},
    {"export file",
     [](const QString& r) {
         envio::ArchivoExporta a("clave");
         a.crear(r);
         a.escribirLinea("30712345678");
         a.cerrar();
     }},
    {"export file of a sending",
     [](const QString& r) {
         envio::ArchivoExporta a("clave");
         a.crearProvisorio(r);
         a.escribirLinea("30712345678");
         a.confirmar();
     }},
    {"settings", [](const QString& r) { ASSERT_TRUE(Settings::defaults(QFileInfo(r).absolutePath()).save(r)); }},
    {"a writer that takes a file name",
     [](const QString& r) {
         privado::escribirPorNombre(r, [](const QString& privada) {
             EXPECT_EQ(modo(QFileInfo(privada).absolutePath()), 0700u);
             QFile f(privada);
             return f.open(QIODevice::WriteOnly) && f.write("libro") == 5;
         });
     }},
};

}  // namespace

// Another user plants a link at the name the program is about to write, pointing at a file
// of theirs (or at the clerk's database): its target is never written, and the name then
// holds the program's own file, readable by its owner only.
TEST(EscrituraSegura, ALinkPlantedAtTheFinalNameIsNeverFollowed) {
    for (const Escritor& e : kEscritores) {
        SCOPED_TRACE(e.nombre);
        QTemporaryDir dir;
        const QString carpeta = dir.filePath("compartida");
        ASSERT_TRUE(QDir().mkdir(carpeta));
        abrirATodos(carpeta);
        const QString ruta = carpeta + "/30712345678p0324.nrv";
        const enlace::Plantado plantado = enlace::plantar(ruta, dir.filePath("victima"));
        e.escribir(ruta);
        EXPECT_TRUE(enlace::intacta(plantado));
        EXPECT_TRUE(enlace::archivoPropio(ruta));
        EXPECT_FALSE(leer(ruta).isEmpty());
        EXPECT_EQ(temporales(carpeta), QStringList());
    }
}

// A link planted at the temporary name (guessed, or left there) is not opened either: the
// next name is taken. The planted link is someone else's and stays.
TEST(EscrituraSegura, ALinkPlantedAtTheTemporaryNameIsNeverFollowed) {
    QTemporaryDir dir;
    abrirATodos(dir.path());
    const QString ruta = dir.filePath("boleta30712345678p0324.pdf");
    const qint64 pid = QCoreApplication::applicationPid();
    const enlace::Plantado uno = enlace::plantar(privado::nombreTemporal(ruta, pid, 1), dir.filePath("victima1"));
    const enlace::Plantado dos = enlace::plantar(privado::nombreTemporal(ruta, pid, 2), dir.filePath("victima2"));
    quint32 siguiente = 0;
    {
        privado::EscrituraSegura e(ruta, [&] { return ++siguiente; });
        EXPECT_EQ(e.rutaTemporal(), privado::nombreTemporal(ruta, pid, 3));
        e.escribir("pdf");
        e.confirmar();
    }
    EXPECT_TRUE(enlace::intacta(uno));
    EXPECT_TRUE(enlace::intacta(dos));
    EXPECT_EQ(leer(ruta), QByteArray("pdf"));
    EXPECT_TRUE(enlace::archivoPropio(ruta));
    EXPECT_TRUE(QFileInfo(uno.enlace).isSymLink());
    EXPECT_TRUE(QFileInfo(dos.enlace).isSymLink());
}

// A file under the final name (another user's, or an old one others could read) is replaced
// as a whole, never written in place: a second name for the old file keeps the old bytes.
// Until the new file is complete the final name holds the old one; one that cannot be
// completed leaves it as it was and no temporary file behind.
TEST(EscrituraSegura, TheOldFileIsReplacedWholeOrKept) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("norvalia.ini");
    const QString otroNombre = dir.filePath("otro-nombre");
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("viejo");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(ruta).constData(), 0644), 0);
    ASSERT_EQ(::link(QFile::encodeName(ruta).constData(), QFile::encodeName(otroNombre).constData()), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(ruta).constData(), enlace::kOtroUsuario, enlace::kOtroUsuario), 0);
    }

    {
        privado::EscrituraSegura e(ruta);
        e.escribir("nue");
        EXPECT_EQ(leer(ruta), QByteArray("viejo"));
        EXPECT_EQ(modo(e.rutaTemporal()), 0600u);
        e.escribir("vo");
        e.confirmar();
    }
    EXPECT_EQ(leer(ruta), QByteArray("nuevo"));
    EXPECT_TRUE(enlace::archivoPropio(ruta));
    EXPECT_EQ(leer(otroNombre), QByteArray("viejo"));

    // A writer that cannot complete its content, or a write object dropped unconfirmed.
    EXPECT_THROW(privado::escribirArchivo(ruta,
                                          [](QIODevice& d) {
                                              d.write("a medias");
                                              return false;
                                          }),
                 privado::ErrorDeEscritura);
    {
        privado::EscrituraSegura abandonada(ruta);
        abandonada.escribir("a medias");
    }
    EXPECT_EQ(leer(ruta), QByteArray("nuevo"));
    EXPECT_EQ(temporales(dir.path()), QStringList());

    // A writer by name that fails or writes nothing leaves the final name and no folder behind.
    EXPECT_THROW(privado::escribirPorNombre(ruta, [](const QString&) { return true; }), privado::ErrorDeEscritura);
    EXPECT_THROW(privado::escribirPorNombre(ruta,
                                            [](const QString& p) {
                                                QFile f(p);
                                                return f.open(QIODevice::WriteOnly) && false;
                                            }),
                 privado::ErrorDeEscritura);
    EXPECT_EQ(leer(ruta), QByteArray("nuevo"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"norvalia.ini", "otro-nombre"}));

    // A folder that is not there: the system's reason comes along.
    try {
        privado::escribirArchivo(dir.filePath("no-existe/x.pdf"), QByteArray("x"));
        ADD_FAILURE() << "no error";
    } catch (const privado::ErrorDeEscritura& e) {
        EXPECT_EQ(e.numero(), ENOENT);
        EXPECT_EQ(db::causaDe(db::DbError(e)), db::CausaError::ArchivoNoEncontrado);
    }
}

// A full disk: the error carries ENOSPC to the data layer's cause, the old file stays and the
// temporary file goes.
TEST(EscrituraSegura, AFullDiskIsNamedAndKeepsTheOldFile) {
    DiscoChico disco;
    if (!disco.montado()) GTEST_SKIP() << disco.porQueNo().toStdString();
    const QString ruta = disco.filePath("30712345678p0324.nrv");
    privado::escribirArchivo(ruta, QByteArray("anterior"));
    ASSERT_TRUE(disco.llenar());

    const std::function<void()> escrituras[] = {
        [&] { privado::escribirArchivo(ruta, QByteArray(qsizetype{64} * 1024, 'x')); },
        [&] {
            privado::escribirArchivo(ruta, [](QIODevice& d) {
                for (int i = 0; i < 64; ++i) d.write(QByteArray(1024, 'x'));
                return true;
            });
        },
    };
    for (const auto& escribir : escrituras) {
        try {
            escribir();
            ADD_FAILURE() << "a full disk took the file";
        } catch (const privado::ErrorDeEscritura& e) {
            EXPECT_EQ(e.numero(), ENOSPC);
            EXPECT_EQ(db::causaDe(db::DbError(e)), db::CausaError::DiscoLleno);
            EXPECT_TRUE(db::textoParaUsuario(e).startsWith("No hay espacio libre en el disco"))
                << e.mensaje().toStdString();
            EXPECT_TRUE(e.mensaje().contains(ruta));
        }
        EXPECT_EQ(leer(ruta), QByteArray("anterior"));
        EXPECT_EQ(temporales(disco.ruta()), QStringList());
    }

    // The export file of a sending carries the same number to the sending's message.
    envio::ArchivoExporta archivo("clave");
    archivo.crearProvisorio(ruta);
    try {
        for (int i = 0; i < 1000; ++i) archivo.escribirLinea(QString(200, 'L'));
        ADD_FAILURE() << "a full disk took every line";
    } catch (const envio::ErrorArchivo& e) {
        EXPECT_EQ(e.numero(), ENOSPC);
        EXPECT_FALSE(e.mensaje().contains("Unknown error")) << e.mensaje().toStdString();
    }
    archivo.descartar();
    EXPECT_EQ(leer(ruta), QByteArray("anterior"));
    EXPECT_EQ(temporales(disco.ruta()), QStringList());
}

// The folders a tool writes into: new, only this user's, removed with their contents.
TEST(EscrituraSegura, PrivateFoldersForTools) {
    QTemporaryDir dir;
    abrirATodos(dir.path());
    const QString a = privado::carpetaTemporal(dir.path(), "norvalia.nuevo-1-");
    const QString b = privado::carpetaTemporal(dir.path(), "norvalia.nuevo-1-");
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("norvalia.nuevo-1-"));
    EXPECT_EQ(QFileInfo(a).fileName().size(), QString("norvalia.nuevo-1-").size() + 6);
    EXPECT_EQ(modo(a), 0700u);
    privado::escribirArchivo(a + "/norvalia.fbk", QByteArray("copia"));
    privado::quitarCarpeta(a);
    privado::quitarCarpeta(b);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));

    int numero = 0;
    EXPECT_TRUE(privado::carpetaTemporal(dir.filePath("no-existe"), "x-", &numero).isEmpty());
    EXPECT_EQ(numero, ENOENT);
}
