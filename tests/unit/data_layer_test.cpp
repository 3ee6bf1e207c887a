// The data-access conventions every window relies on, against real embedded databases.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "data/database.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "support/testdb.h"

using namespace db;

namespace {

// Gives each test a fresh embedded database file inside its own temporary directory, opened as
// sysdba. The members are destroyed in reverse order, so the connection closes before
// QTemporaryDir removes the directory with the file in it.
class DataLayer : public ::testing::Test {
protected:
    void SetUp() override {
        path = testdb::createLocalDatabase(tmp.path(), true);
        database.setDatabaseName(path);
        database.setParams({"", "user_name=sysdba"});
        database.open();
    }
    QTemporaryDir tmp;
    QString path;
    Database database;
};

TEST(NamedParameters, SkipsQuotesAndCommentsAndRepeats) {
    const ParsedSql p =
        parseNamedParameters("select \":x\" , ':y' from \"t\" -- :z\n where a = :A /* :w */ and b = :b and c = :a");
    EXPECT_EQ(p.sql, "select \":x\" , ':y' from \"t\" -- :z\n where a = ? /* :w */ and b = ? and c = ?");
    // A repeated name is listed once per occurrence, in order, so every ? gets its own bound
    // value.
    EXPECT_EQ(p.names, (QStringList{"a", "b", "a"}));
    // A doubled quote keeps the string open, so ":no" is still inside the literal and only :p
    // counts.
    EXPECT_EQ(parseNamedParameters("select 'it''s :no' from x where y=:p").names, QStringList{"p"});
}

TEST_F(DataLayer, SelectReportsRecordCountAndWalksRows) {
    Transaction tr(database);
    Statement st(database, tr);
    st.setSql("select * from \"conceptos\" order by \"codigo\"");
    EXPECT_FALSE(tr.active());
    st.execute();
    EXPECT_TRUE(tr.active()) << "executing on an inactive transaction starts it";
    // recordCount counts the rows fetched so far: 1 right after execute, even though the ordered
    // walk below reaches a second row.
    EXPECT_EQ(st.recordCount(), 1);
    // codigo is read both as an integer here and as text below, so each reader converts from
    // whatever the column holds.
    EXPECT_EQ(st.field("codigo").asInteger(), 5916);
    EXPECT_EQ(st.field("nombre").asString(), "CUOTA SINDICAL");
    EXPECT_EQ(st.field("valor").asMoney(), Money::fromInt(2));
    st.next();
    EXPECT_FALSE(st.eof());
    EXPECT_EQ(st.field("codigo").asString(), "5935");
    st.next();
    EXPECT_TRUE(st.eof());

    // setSql on the same statement replaces the earlier query; the transaction started above stays
    // active for it.
    st.setSql("select * from \"empresa\"");
    st.execute();
    EXPECT_EQ(st.recordCount(), 0);
    tr.setActive(false);
    EXPECT_FALSE(tr.active());
}

TEST_F(DataLayer, ParametersBindEveryTypeAndNullsReadAsZero) {
    Transaction tr(database);
    Statement st(database, tr);
    st.setSql("insert into \"enviado\" values(:p,:fl,:ip,:e,:fe,:i,:d)");
    st.setString("p", "0324");
    st.setDate("fl", QDate(2024, 3, 31));
    st.setMoney("ip", Money::parse("1234.5678"));
    st.setInteger("e", 0);
    st.setNull("fe");
    st.setInteger("i", 0);
    st.setInteger("d", 0);
    st.execute();
    tr.commit();

    // After the commit, this execute starts the same transaction again.
    st.setSql("select * from \"enviado\" where \"periodo\" = :p");
    st.setString("p", "0324");
    st.execute();
    ASSERT_EQ(st.recordCount(), 1);
    EXPECT_EQ(st.field("importe").asMoney().toFixed4(), "1234.5678");
    EXPECT_EQ(st.field("fecha_liq").asDate(), QDate(2024, 3, 31));
    // A NULL column reads as the neutral value of each kind: dayZero for a date, 0 for an integer
    // and an empty string for text.
    EXPECT_TRUE(st.field("fecha_envio").isNull());
    EXPECT_EQ(st.field("fecha_envio").asDate(), dayZero());
    EXPECT_EQ(st.field("fecha_envio").asInteger(), 0);
    EXPECT_EQ(st.field("fecha_envio").asString(), "");
    EXPECT_THROW(st.field("no_such_column"), DbError);
}

TEST_F(DataLayer, TextReadAsIntegerAndFixedTextTrimmed) {
    Transaction tr(database);
    Statement st(database, tr);
    st.setSql(
        "select cast(' 0042 ' as varchar(10)) as \"n\", cast('ab' as char(6)) as \"c\", cast('x1' as varchar(5)) as "
        "\"bad\" from rdb$database");
    st.execute();
    // Reading an integer trims the blanks around the text, so " 0042 " gives 42. The char(6) value
    // comes back without its padding.
    EXPECT_EQ(st.field("n").asInteger(), 42);
    EXPECT_EQ(st.field("c").asString(), "ab");
    // Text that is not a number fails as DbError whether it is read as an integer or as money.
    EXPECT_THROW(st.field("bad").asInteger(), DbError);
    EXPECT_THROW(st.field("bad").asMoney(), DbError) << "every failure of the layer is a DbError";
    EXPECT_EQ(st.field("n").asMoney(), Money::fromInt(42));
}

TEST_F(DataLayer, ParameterThatIsNotInTheTextIsAnError) {
    Transaction tr(database);
    Statement st(database, tr);
    st.setSql("select ':nombre' as \"n\", \"nombre\" from \"localidad\" where \"codigo\" = :Co -- :x");
    // Parameter names match without regard to case, so "CO" binds the :Co marker.
    EXPECT_NO_THROW(st.setString("CO", "LPL"));
    // These names are refused: prefixes of the real name, a marker inside a comment, and a name
    // that appears only in a quoted string or as a column. Each DbError quotes the refused name.
    for (const char* name : {"c", "cod", "x", "nombre"}) {
        try {
            st.setString(name, "CAB");
            ADD_FAILURE() << name << " was accepted";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(name)) << e.message().toStdString();
        }
    }
    EXPECT_THROW(st.setInteger("x", 1), DbError);
    EXPECT_THROW(st.setNull("x"), DbError);
    st.execute();
    EXPECT_EQ(st.field("n").asString(), ":nombre");
    EXPECT_EQ(st.field("nombre").asString(), "LA PLATA") << "the rejected names left the real parameter alone";
}

TEST_F(DataLayer, CursorEndsWithItsTransactionAndTheStatementRunsAgain) {
    // The three ways a transaction can end. Each must close the open cursor, after which next
    // stays at eof and a new execute restarts the transaction.
    const std::vector<std::function<void(Transaction&)>> endings = {
        [](Transaction& t) { t.commit(); },
        [](Transaction& t) { t.rollback(); },
        [](Transaction& t) { t.setActive(false); },
    };
    for (size_t k = 0; k < endings.size(); ++k) {
        Transaction tr(database);
        Statement st(database, tr);
        st.setSql("select \"codigo\" from \"conceptos\" order by \"codigo\"");
        st.execute();
        ASSERT_FALSE(st.eof());
        endings[k](tr);
        EXPECT_FALSE(st.isOpen()) << k;
        EXPECT_TRUE(st.eof()) << k;
        st.next();
        EXPECT_TRUE(st.eof()) << k;
        st.execute();
        EXPECT_TRUE(tr.active()) << k;
        EXPECT_EQ(st.field("codigo").asInteger(), 5916) << k;
    }
}

TEST_F(DataLayer, TimestampParameterAndInvalidValuesMeanDayZero) {
    Transaction tr(database);
    Statement st(database, tr);
    st.setSql("select cast(:t as timestamp) as \"t\", cast(:d as date) as \"d\" from rdb$database");
    st.setDateTime("t", QDateTime(QDate(2024, 3, 31), QTime(13, 45, 7)));
    st.setDate("d", QDate(2024, 2, 29));
    st.execute();
    EXPECT_EQ(st.field("t").asDateTime(), QDateTime(QDate(2024, 3, 31), QTime(13, 45, 7)));
    EXPECT_EQ(st.field("d").asDate(), QDate(2024, 2, 29));
    st.setDateTime("t", QDateTime());
    st.setDate("d", QDate());
    st.execute();
    // An invalid QDateTime or QDate is bound as dayZero, at midnight for the timestamp.
    EXPECT_EQ(st.field("t").asDateTime(), QDateTime(dayZero(), QTime(0, 0)));
    EXPECT_EQ(st.field("d").asDate(), dayZero());
}

TEST_F(DataLayer, ErrorsCarryFirebirdText) {
    Transaction tr(database);
    Statement st(database, tr);
    st.setSql("select * from \"no_existe\"");
    try {
        st.execute();
        FAIL() << "expected an error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("no_existe")) << e.message().toStdString();
    }
}

TEST_F(DataLayer, TwoTransactionsOnOneConnection) {
    Transaction writer(database);
    Transaction reader(database);
    // Two transactions on one connection, each with its own statement, are isolated from each
    // other until a commit.
    Statement w(database, writer), r(database, reader);
    w.setSql("update \"conceptos\" set \"valor\" = 9 where \"codigo\" = '5916'");
    w.execute();
    r.setSql("select \"valor\" from \"conceptos\" where \"codigo\" = '5916'");
    r.execute();
    EXPECT_EQ(r.field("valor").asMoney(), Money::fromInt(2)) << "uncommitted write must be invisible";

    Statement conflict(database, reader);
    conflict.setSql("update \"conceptos\" set \"valor\" = 7 where \"codigo\" = '5916'");
    // The writer still holds the row, so the reader's update of the same row fails at once instead
    // of waiting.
    EXPECT_THROW(conflict.execute(), DbError) << "nowait: a conflicting write fails at once";

    writer.commit();
    // Rolling back the reader ends it, so the next execute starts a new transaction that sees the
    // committed 9.
    reader.rollback();
    r.execute();
    EXPECT_EQ(r.field("valor").asMoney(), Money::fromInt(9));
}

// A transaction that reserves a table for its writes keeps every other transaction from
// writing it (nowait: they fail at once) until it ends; reading it stays possible.
TEST_F(DataLayer, ProtectedWriteReservationKeepsOtherWritersOut) {
    Transaction reserva(database);
    EXPECT_THROW(reserva.setParams({"read_committed", "mejor"}), DbError) << "unknown parameters are refused";
    // The table name goes after the kProtectedWrite prefix as one more parameter. start is called
    // explicitly because no statement has run on this transaction yet.
    reserva.setParams(Transaction::readCommitted() << QString(Transaction::kProtectedWrite) + "conceptos");
    reserva.start();
    EXPECT_THROW(reserva.setParams(Transaction::readCommitted()), DbError) << "not while it is active";

    Transaction otra(database);
    Statement lee(database, otra), escribe(database, otra);
    lee.setSql("select count(*) from \"conceptos\"");
    EXPECT_NO_THROW(lee.execute());
    escribe.setSql("update \"conceptos\" set \"valor\" = 7 where \"codigo\" = '5916'");
    EXPECT_THROW(escribe.execute(), DbError);
    Statement otraTabla(database, otra);
    otraTabla.setSql("update \"localidad\" set \"nombre\" = \"nombre\"");
    EXPECT_NO_THROW(otraTabla.execute()) << "only the reserved table is kept";
    // The failed update and the successful one on localidad are both discarded here.
    otra.rollback();

    reserva.rollback();
    // Once the reservation ends, the same statement succeeds on a newly started transaction of
    // otra.
    EXPECT_NO_THROW(escribe.execute());
    otra.rollback();
}

TEST_F(DataLayer, DefaultActionOnDestructionAndOnClose) {
    {
        Transaction keep(database);  // commit by default
        Statement st(database, keep);
        st.setSql("insert into \"empresa\" values(:c,:n,:d,:l,:t,:m)");
        for (const char* p : {"c", "n", "d", "l", "t", "m"}) st.setString(p, "x");
        st.execute();
    }
    {
        // Rolls back when destroyed, so the delete never reaches the file; the count below still
        // finds more than 50 localities.
        Transaction discard(database, Transaction::readCommitted(), DefaultAction::Rollback);
        Statement st(database, discard);
        st.setSql("delete from \"localidad\"");
        st.execute();
    }
    Transaction pending(database);
    Statement st(database, pending);
    st.setSql("update \"empresa\" set \"nombre\" = 'y'");
    st.execute();
    database.close();  // ends `pending` with its default action: commit
    // The counts are read from the file path after the connection is closed, so they show only
    // what each default action committed.
    EXPECT_EQ(testdb::count(path, "empresa"), 1);
    EXPECT_EQ(testdb::scalar(path, "select \"nombre\" from \"empresa\""), "y");
    EXPECT_GT(testdb::count(path, "localidad"), 50);
}

// The connection is shut down from outside (as a lost network link would): closing it still
// leaves it closed, its transaction ended, and it opens again.
TEST_F(DataLayer, LostConnectionStillClosesAndOpensAgain) {
    Transaction tr(database);
    Statement st(database, tr);
    // current_connection is this attachment's id; the admin connection uses it to find the
    // attachment to end.
    st.setSql("select current_connection as \"id\" from rdb$database");
    st.execute();
    const qint64 id = st.field("id").asInteger();
    {
        Database admin;
        admin.setDatabaseName(path);
        admin.setParams({"user_name=sysdba"});
        admin.open();
        Transaction t(admin);
        Statement kill(admin, t);
        // Deleting the row from Firebird's monitoring table ends that attachment from a second
        // connection, while the first one still believes it is open.
        kill.setSql("delete from mon$attachments where mon$attachment_id = :id");
        kill.setInteger("id", id);
        kill.execute();
        t.commit();
    }
    EXPECT_THROW(st.execute(), DbError);
    try {
        database.close();
    } catch (const DbError&) {
        // the shut-down connection may report its state; it must be closed either way
    }
    // Even when close throws, the connection must end up closed and its transaction inactive, so a
    // plain open can follow.
    EXPECT_FALSE(database.isOpen());
    EXPECT_FALSE(tr.active());
    database.open();
    st.execute();
    EXPECT_EQ(st.recordCount(), 1);
    // The same Statement works on the new attachment, whose id differs from the one that was
    // ended.
    EXPECT_NE(st.field("id").asInteger(), id);
}

TEST_F(DataLayer, StatementIsReusedAcrossExecutions) {
    Transaction tr(database);
    Statement st(database, tr);
    st.setSql("insert into \"liquidacion\" values(:p,:c,:s,:cs,:csol,:serv,:aj,:env)");
    // One prepared insert runs fifty times with new values. The cuit values run from 20000000000
    // up, so each row gets a different value, and the sueldo values are 0 to 49.
    for (int i = 0; i < 50; ++i) {
        st.setString("p", "0324");
        st.setString("c", QString::number(20000000000LL + i));
        st.setMoney("s", Money::fromInt(i));
        for (const char* p : {"cs", "csol", "serv", "aj"}) st.setMoney(p, Money());
        st.setInteger("env", 0);
        st.execute();
    }
    tr.commit();
    st.setSql("update \"liquidacion\" set \"enviado\" = 1 where \"sueldo\" < :s");
    st.setMoney("s", Money::fromInt(3));
    st.execute();
    // Only the rows with sueldo 0, 1 and 2 are below 3, so three rows change.
    EXPECT_EQ(st.rowsAffected(), 3);
    tr.rollback();
    EXPECT_EQ(testdb::count(path, "liquidacion"), 50);
    // The rollback discards only the update. The fifty inserts were committed, and their sueldo
    // values add up to 0+1+...+49 = 1225.
    EXPECT_EQ(testdb::scalar(path, "select sum(\"sueldo\") from \"liquidacion\""), "1225");
}

// One prepared statement run with parameters whose kinds and text lengths change from one
// execution to the next: each execution must see exactly its own values.
TEST_F(DataLayer, ReusedStatementTakesChangingKindsAndLengths) {
    Transaction tr(database);
    Statement st(database, tr);
    st.setSql("insert into \"empresa\" values(:c,:n,:d,:l,:t,:m)");
    struct Row {
        QString cuit;
        QVariant nombre;
        QString telefono;
    };
    const Row rows[] = {
        {"1", QString("A"), ""},
        {"2", QString(40, QChar(0x00D1)), "4"},          // the most the column takes, 2 bytes each
        {"3", QString("B"), "12345678901234567890123"},  // shorter text after a longer one
        {"4", QVariant(), ""},                           // null where a text was
        {"5", QString(""), "X"},
        {"6", QString("C"), ""},
    };
    for (const Row& r : rows) {
        st.setString("c", r.cuit);
        if (r.nombre.isNull())
            st.setNull("n");
        else
            st.setString("n", r.nombre.toString());
        st.setString("d", "");
        st.setString("l", "LPL");
        st.setString("t", r.telefono);
        st.setString("m", "");
        if (r.nombre.isNull()) {
            // After this failed execute, the loop goes on with the same statement, which must
            // still bind and run the next row; the row with "4" never appears in the result.
            EXPECT_THROW(st.execute(), DbError) << "nombre is not null";
            continue;
        }
        st.execute();
    }
    st.setString("c", "7");
    st.setString("n", QString(41, 'Z'));
    EXPECT_THROW(st.execute(), DbError) << "one character more than the column";
    st.setString("n", "D");
    // The parameter bound as text in every row above now takes an integer, which the text column
    // stores as "42".
    st.setInteger("t", 42);  // another kind for the same parameter
    st.execute();
    tr.commit();

    // A second statement on the already committed transaction restarts it to read back what was
    // written.
    Statement check(database, tr);
    check.setSql("select \"cuit\", \"nombre\", \"telefono\" from \"empresa\" order by \"cuit\"");
    QStringList got;
    for (check.execute(); !check.eof(); check.next())
        got << check.field("cuit").asString() + "|" + check.field("nombre").asString() + "|" +
                   check.field("telefono").asString();
    EXPECT_EQ(got, (QStringList{"1|A|", "2|" + QString(40, QChar(0x00D1)) + "|4", "3|B|12345678901234567890123", "5||X",
                                "6|C|", "7|D|42"}));
}

}  // namespace

// What "something was written" rests on: only a committed transaction that ran a statement
// other than a query counts, whichever way it ends with a commit, across a reconnection.
TEST_F(DataLayer, CommittedWritesCountOnlyWritesThatWereCommitted) {
    // Runs one statement in its own transaction, then ends it with `end`. An `end` that does
    // nothing leaves the transaction to its default action when it is destroyed.
    const auto run = [this](const QString& sql, const std::function<void(Transaction&)>& end,
                            DefaultAction action = DefaultAction::Commit) {
        Transaction tr(database, Transaction::readCommitted(), action);
        Statement st(database, tr);
        st.setSql(sql);
        st.execute();
        end(tr);
    };
    const QString insert = "insert into \"localidad\" (\"codigo\", \"nombre\") values ('999', 'PRUEBA')";
    const QString remove = "delete from \"localidad\" where \"codigo\" = '999'";
    // committedWrites is kept by the Database object, which counts each committed transaction that
    // ran something other than a query.
    EXPECT_EQ(database.committedWrites(), 0);
    run("select * from \"conceptos\"", [](Transaction& tr) { tr.commit(); });
    EXPECT_EQ(database.committedWrites(), 0) << "a committed query writes nothing";
    run(insert, [](Transaction& tr) { tr.rollback(); });
    EXPECT_EQ(database.committedWrites(), 0) << "a rolled back write is no write";
    run(
        insert, [](Transaction&) {}, DefaultAction::Rollback);
    EXPECT_EQ(database.committedWrites(), 0) << "nor one its default action rolls back";
    run(insert, [](Transaction& tr) { tr.commit(); });
    EXPECT_EQ(database.committedWrites(), 1);
    run(remove, [](Transaction&) {});  // its default action commits
    EXPECT_EQ(database.committedWrites(), 2);
    database.close();
    database.open();
    EXPECT_EQ(database.committedWrites(), 2) << "a reconnection does not forget";
    {
        Transaction tr(database);
        Statement st(database, tr);
        st.setSql(insert);
        st.execute();
        // Closing while the transaction is still active commits its insert, which counts as the
        // third write.
        database.close();  // the transaction ends with its default action: commit
    }
    EXPECT_EQ(database.committedWrites(), 3);
}
