// The owner of Firebird interface pointers, over stand-ins that count what is given back,
// and the statement's handles on a real database, counted by the server.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "data/database.h"
#include "data/dberror.h"
#include "data/fb_ref.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "support/testdb.h"

namespace {

using db::fbapi::Ref;

struct Counted {  // as an attachment, a statement or a cursor: reference-counted
    int* released;
    int release() {
        ++*released;
        return 0;
    }
};

struct Disposable {  // as a parameter block builder
    int* disposed;
    void dispose() { ++*disposed; }
};

TEST(FbRef, GivesBackWhatItHoldsOnceWhenItGoes) {
    int released = 0;
    Counted a{&released};
    { Ref<Counted> r(&a); }
    EXPECT_EQ(released, 1);
    { Ref<Counted> empty; }
    EXPECT_EQ(released, 1);

    int disposed = 0;
    Disposable b{&disposed};
    { Ref<Disposable> r(&b); }
    EXPECT_EQ(disposed, 1);
}

TEST(FbRef, ResetAndMoveGiveBackTheOldPointerOnly) {
    int first = 0, second = 0;
    Counted a{&first}, b{&second};
    Ref<Counted> r(&a);
    r.reset(&b);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(r.get(), &b);

    Ref<Counted> moved(std::move(r));
    EXPECT_FALSE(r);  // NOLINT(bugprone-use-after-move): the moved-from reference must hold nothing
    EXPECT_EQ(moved.get(), &b);

    int third = 0;
    Counted c{&third};
    Ref<Counted> other(&c);
    other = std::move(moved);  // `c` is given back, `b` changes owner
    EXPECT_EQ(third, 1);
    EXPECT_EQ(second, 0);
    Ref<Counted>& same = other;
    other = std::move(same);  // onto itself: keeps what it holds
    EXPECT_EQ(other.get(), &b);
    EXPECT_EQ(second, 0);
    other.reset();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 1);
}

// A call that ends the object (commit, detach, free) releases it itself: the owner forgets
// it after success, and still gives it back when the call throws.
TEST(FbRef, TakeAfterAnEndingCallAndGiveBackWhenItFails) {
    int released = 0;
    Counted a{&released};
    {
        Ref<Counted> r(&a);
        EXPECT_EQ(r.take(), &a);
        EXPECT_FALSE(r);
    }
    EXPECT_EQ(released, 0);

    auto failingEnd = [](Counted*) { throw std::runtime_error("connection lost"); };
    try {
        Ref<Counted> r(&a);
        failingEnd(r.get());
        r.take();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(released, 1);
}

class StatementHandles : public ::testing::Test {
protected:
    void SetUp() override {
        path = testdb::createLocalDatabase(tmp.path(), true);
        database.setDatabaseName(path);
        database.setParams({"user_name=sysdba"});
        database.open();
    }
    // Statements the server holds for this connection, the counting one included.
    int onServer() {
        return testdb::scalar(database,
                              "select count(*) from mon$statements s join mon$attachments a "
                              "on a.mon$attachment_id = s.mon$attachment_id "
                              "where a.mon$attachment_id = current_connection")
            .toInt();
    }
    QTemporaryDir tmp;
    QString path;
    db::Database database;
};

// Each text, each failed prepare and each destroyed statement gives its server statement
// back: the server's count for the connection does not grow with use.
TEST_F(StatementHandles, NoneLeftOnTheServerAfterUseOrFailure) {
    const int before = onServer();
    db::Transaction tr(database);
    for (int i = 0; i < 20; ++i) {
        db::Statement st(database, tr);
        st.setSql("select * from \"conceptos\"");
        st.execute();
        st.setSql("select \"codigo\" from \"localidad\" where \"codigo\" = :c");  // a new text
        st.setString("c", "LPL");
        st.execute();
        st.setSql("select * from \"no_such_table\"");
        EXPECT_THROW(st.execute(), db::DbError);
        st.setSql("update \"conceptos\" set \"nombre\" = \"nombre\" where \"codigo\" = :c");
        st.setInteger("c", i);
        st.execute();
    }
    tr.commit();
    EXPECT_EQ(onServer(), before);
}

}  // namespace
