#pragma once
// A fresh seeded local database open on `base`, for the tests of the windows' data modules:
// each test works on its own copy and drops it at the end.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "support/testdb.h"

class BaseLocal : public ::testing::Test {
protected:
    void SetUp() override {
        path = testdb::createLocalDatabase(tmp.path(), true);
        abrir();
    }
    void abrir() {
        base.setDatabaseName(path);
        base.setParams({"", "user_name=sysdba"});
        base.open();
    }
    // Rows written from outside the module, committed.
    void exec(const QString& sql) { testdb::exec(path, sql); }
    QString scalar(const QString& sql) { return testdb::scalar(path, sql); }
    int count(const QString& table, const QString& where = QString()) { return testdb::count(path, table, where); }

    // From now on every commit fails while `condicion` (an SQL condition) holds at the end of
    // the transaction; the failed transaction can still be rolled back.
    void commitFallaSi(const QString& condicion) {
        exec("create exception \"no_commit\" 'commit rechazado'");
        {
            db::Transaction tr(base);
            db::Statement st(base, tr);
            st.setSql("create trigger \"tc\" on transaction commit as begin if (" + condicion +
                      ") then exception \"no_commit\"; end");
            st.execute();
            tr.commit();
        }
        // Database triggers are loaded when a connection opens.
        base.close();
        abrir();
    }

    QTemporaryDir tmp;
    QString path;
    db::Database base;
};
