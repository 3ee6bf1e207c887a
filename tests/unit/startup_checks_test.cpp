// The start checks' questions to the local database and to the union's server.
#include "app/startup_checks.h"
#include "base_local.h"
#include "data/dberror.h"

namespace {

TEST_F(BaseLocal, HayEmpresaOnlyOnceTheCompanyIsEntered) {
    db::Transaction tr(base);
    db::Statement sql(base, tr);
    EXPECT_FALSE(hayEmpresa(sql));
    exec("insert into \"empresa\" values ('30712345671','COOP','','','','')");
    EXPECT_TRUE(hayEmpresa(sql));
    EXPECT_FALSE(sql.isOpen());
}

class VersionDelServidor : public ::testing::Test {
protected:
    void SetUp() override {
        path = testdb::createUnionDatabase(tmp.path());
        base.setDatabaseName(path);
        base.setParams({"user_name=sysdba"});
    }
    QTemporaryDir tmp;
    QString path;
    db::Database base;
    db::Transaction tr{base, db::Transaction::readCommitted(), db::DefaultAction::Rollback};
    db::Statement sql{base, tr};
};

TEST_F(VersionDelServidor, ReadsTheAnnouncedVersionAndLeavesTheConnectionClosed) {
    struct Caso { const char* sql; std::optional<int> version; };
    const Caso casos[] = {
        {"update \"kernel\" set \"valor\" = 6", 6},
        {"update \"kernel\" set \"valor\" = 7", 7},
        {"update \"kernel\" set \"valor\" = null", 0},
        {"delete from \"kernel\"", std::nullopt},
    };
    for (const Caso& c : casos) {
        testdb::exec(path, c.sql);
        EXPECT_EQ(versionDelServidor(base, tr, sql), c.version) << c.sql;
        EXPECT_FALSE(base.isOpen());
        EXPECT_FALSE(tr.active());
    }
}

TEST_F(VersionDelServidor, AnUnreachableServerThrowsAndLeavesNothingOpen) {
    base.setDatabaseName("127.0.0.1/1:/no/existe.fdb");  // nothing listens on port 1
    EXPECT_THROW(versionDelServidor(base, tr, sql), db::DbError);
    EXPECT_FALSE(base.isOpen());
    EXPECT_FALSE(tr.active());
}

TEST_F(VersionDelServidor, AFailedQueryRollsBackAndCloses) {
    testdb::exec(path, "drop table \"kernel\"");
    EXPECT_THROW(versionDelServidor(base, tr, sql), db::DbError);
    EXPECT_FALSE(base.isOpen());
    EXPECT_FALSE(tr.active());
}

}  // namespace
