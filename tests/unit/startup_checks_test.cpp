// The start checks' questions to the local database and to the union's server.
#include "app/startup_checks.h"
#include "base_local.h"
#include "core/modulo_database.h"
#include "data/dberror.h"
#include "norvalia/norvalia_store.h"

#include <QFile>

namespace {

TEST_F(BaseLocal, HayEmpresaOnlyOnceTheCompanyIsEntered) {
    db::Transaction tr(base);
    db::Statement sql(base, tr);
    EXPECT_FALSE(hayEmpresa(sql));
    exec("insert into \"empresa\" values ('30712345671','COOP','','','','')");
    EXPECT_TRUE(hayEmpresa(sql));
    // After answering, hayEmpresa leaves the statement closed, so the caller can reuse `sql` right
    // away.
    EXPECT_FALSE(sql.isOpen());
}

// A local database file that is there but does not open: the first lines name the file, a
// common cause gets its Spanish sentence with Firebird's own text under it, any other keeps
// Firebird's text as the reason.
TEST(AbrirBaseLocal, AFileThatDoesNotOpenSaysWhichAndWhy) {
    // Serves as the one parent folder. Each case builds its database in its own XXXXXX subfolder
    // so the two cases never share a file.
    QTemporaryDir tmp;
    struct Caso {
        const char* nombre;
        std::function<void(const QString&)> preparar;
        db::CausaError causa;
    };
    const Caso casos[] = {
        {"read-only file",
         [](const QString& f) { ASSERT_TRUE(QFile::setPermissions(f, QFile::ReadOwner | QFile::ReadUser)); },
         db::CausaError::SinPermiso},
        {"not a database",
         [](const QString& f) {
             QFile archivo(f);
             ASSERT_TRUE(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // Overwrites the file with 4096 bytes of 'x', so what is there cannot be opened as a
             // database. This is the case expected to fall under CausaError::Otra.
             archivo.write(QByteArray(4096, 'x'));
         },
         db::CausaError::Otra},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QTemporaryDir carpeta(tmp.filePath("XXXXXX"));
        const QString path = testdb::createLocalDatabase(carpeta.path(), true);
        c.preparar(path);
        TDataModule1 dm;
        // The returned text is the whole message; the connection `dm.ibd1` must stay closed
        // whatever the cause.
        const QString texto = abrirBaseLocal(dm, path);
        EXPECT_FALSE(dm.ibd1.isOpen());
        const QString inicio = "No se pudo abrir la base de datos local:\n" + path + "\n\n";
        EXPECT_TRUE(texto.startsWith(inicio)) << texto.toStdString();
        EXPECT_TRUE(texto.endsWith("\n\nEl programa se cerrara.")) << texto.toStdString();
        const QString motivo = texto.mid(inicio.size());
        // When the cause is Otra, the reason begins "Motivo: ". Any other cause has its fixed
        // sentence, then "\n\nDetalle:\n", then Firebird's text, which names the file.
        if (c.causa == db::CausaError::Otra) {
            EXPECT_TRUE(motivo.startsWith("Motivo: ")) << texto.toStdString();
        } else {
            EXPECT_TRUE(motivo.startsWith(db::fraseDeCausa(c.causa) + "\n\nDetalle:\n")) << texto.toStdString();
            EXPECT_TRUE(motivo.contains(path)) << "Firebird's own text stays: " << texto.toStdString();
        }
        // Gives the owner read and write back after every case, undoing the read-only case before
        // the folders are removed.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

class VersionDelServidor : public ::testing::Test {
protected:
    void SetUp() override {
        path = testdb::createUnionDatabase(tmp.path());
        base.setDatabaseName(path);
        base.setParams({"user_name=sysdba"});
    }
    // Transactions the union database still holds from any connection but the one asking.
    QString transaccionesAbiertas() const {
        // testdb::scalar asks over its own connection, which `current_connection` excludes. A
        // result of "0" therefore means the connection under test left no transaction open.
        return testdb::scalar(path,
                              "select count(*) from mon$transactions where mon$attachment_id <> current_connection");
    }
    QTemporaryDir tmp;
    QString path;
    db::Database base;
    norvalia::Conexion conexion{base};
};

TEST_F(VersionDelServidor, ReadsTheAnnouncedVersionAndLeavesTheConnectionClosed) {
    struct Caso {
        const char* sql;
        std::optional<int> version;
    };
    // The updates set every "kernel" row. A null value reads as 0, while no row at all reads as no
    // version.
    const Caso casos[] = {
        {"update \"kernel\" set \"valor\" = 6", 6},
        {"update \"kernel\" set \"valor\" = 7", 7},
        {"update \"kernel\" set \"valor\" = null", 0},
        {"delete from \"kernel\"", std::nullopt},
    };
    // Runs the cases in order on one database. The delete comes last because it removes the row
    // the updates rely on.
    for (const Caso& c : casos) {
        testdb::exec(path, c.sql);
        EXPECT_EQ(norvalia::versionDelServidor(conexion), c.version) << c.sql;
        EXPECT_FALSE(base.isOpen());
        EXPECT_EQ(transaccionesAbiertas(), "0");
    }
}

TEST_F(VersionDelServidor, AnUnreachableServerThrowsAndLeavesNothingOpen) {
    // Nothing listens on port 1, so the attach itself fails before any query is made.
    base.setDatabaseName("127.0.0.1/1:/no/existe.fdb");  // nothing listens on port 1
    EXPECT_THROW(norvalia::versionDelServidor(conexion), db::DbError);
    EXPECT_FALSE(base.isOpen());
    EXPECT_EQ(transaccionesAbiertas(), "0");
}

TEST_F(VersionDelServidor, AFailedQueryRollsBackAndCloses) {
    // Dropping "kernel" lets the attach succeed but makes the query fail. The transaction opened
    // for it must still be rolled back and the connection closed.
    testdb::exec(path, "drop table \"kernel\"");
    EXPECT_THROW(norvalia::versionDelServidor(conexion), db::DbError);
    EXPECT_FALSE(base.isOpen());
    EXPECT_EQ(transaccionesAbiertas(), "0");
}

}  // namespace
