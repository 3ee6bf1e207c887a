// Repeated executions of one prepared statement, as the save of a settlement and the
// sending run them: an 8-value insert, a 25-value "update or insert" and a keyed select.
// Prints CPU microseconds per execution (best of several rounds); it asserts nothing about time.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <ctime>

#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "support/testdb.h"

namespace {

// CPU time of this process: less disturbed than the wall clock on a shared machine.
double cpuMicros() {
    // Seconds and nanoseconds are folded into one microsecond count. For example, 2 s and 500,000
    // ns give 2,000,500 us.
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// Best of `rounds` (process CPU time), each running `body` n times inside one transaction
// that is rolled back.
double bestMicros(db::Database& database, int n, int rounds, const QString& sql,
                  const std::function<void(db::Statement&, int)>& body) {
    // Starts above any real figure, so the first round always sets the best.
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        // The transaction defaults to rollback, and each round rolls back explicitly. Every round
        // therefore starts from the same table contents, and no rows from earlier rounds
        // accumulate to change later timings.
        db::Transaction tr(database, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
        db::Statement st(database, tr);
        st.setSql(sql);
        // The clock starts after the transaction is opened and the SQL is set. Only the n bound
        // executions are measured.
        const double start = cpuMicros();
        for (int i = 0; i < n; ++i) body(st, i);
        // Average per execution for this round, kept only if lower than earlier rounds. For
        // example, 5000 executions in 40,000 us give 8 us.
        best = std::min(best, (cpuMicros() - start) / n);
        tr.rollback();
    }
    return best;
}

// "20" followed by i zero-padded to nine digits. For example, i = 42 gives "20000000042", so every
// key in a round is distinct and the same length.
QString cuil(int i) { return QString("20%1").arg(i, 9, 10, QChar('0')); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The argument must be a number. atoi returns 0 for text, which the max raises to 1; without
    // an argument, 5000 executions per round are used.
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int rounds = 7;
    // The database file lives in this directory, which is deleted with its contents when tmp goes
    // out of scope at the end of main.
    QTemporaryDir tmp;
    const QString file = testdb::createLocalDatabase(tmp.path(), true);
    db::Database database;
    database.setDatabaseName(file);
    database.setParams({"user_name=sysdba"});
    database.open();

    const double insert =
        bestMicros(database, n, rounds, "insert into \"liquidacion\" values(:p,:c,:s,:cs,:csol,:serv,:aj,:env)",
                   [](db::Statement& st, int i) {
                       st.setString("p", "0324");
                       st.setString("c", cuil(i));
                       st.setMoney("s", db::Money::fromUnits(1000000 + i));
                       st.setMoney("cs", db::Money::fromUnits(i));
                       st.setMoney("csol", db::Money::fromUnits(i));
                       st.setMoney("serv", db::Money());
                       st.setMoney("aj", db::Money());
                       st.setInteger("env", 0);
                       st.execute();
                   });

    const double upsert = bestMicros(
        database, n, rounds,
        "update or insert into \"legajos\" values (:cuil,:n,0,:td,:nd,:nac,:loc,0,:cat,:af,:naf,:dom,:tel,:fb,:fi,"
        ":mtb,:email,:cbu,:cel,:conv,:edif,:domlab,:loclab,:tellab,:maillab)",
        [](db::Statement& st, int i) {
            st.setString("cuil", cuil(i));
            // Names grow with the digits of i, so the bound string lengths change between
            // executions.
            st.setString("n", QString("EMPLEADO NUMERO %1").arg(i));  // varying lengths
            st.setString("td", "DNI");
            st.setString("nd", QString::number(10000000 + i));
            // Birth dates cycle through 5000 days starting at 1980-01-01.
            st.setDate("nac", QDate(1980, 1, 1).addDays(i % 5000));
            st.setString("loc", "LPL");
            st.setInteger("cat", -1);
            st.setInteger("af", i % 2);
            st.setInteger("naf", 1);
            // Two of every three rows get the short address and every third the long one, varying
            // the bound lengths again.
            st.setString("dom", i % 3 ? "CALLE 1" : "AVENIDA SIEMPRE VIVA 742");
            st.setString("tel", "");
            st.setDate("fb", QDate());
            st.setDate("fi", QDate(2020, 1, 1));
            st.setInteger("mtb", -1);
            for (const char* p : {"email", "cbu", "cel", "edif", "domlab", "tellab", "maillab"}) st.setString(p, "");
            st.setString("conv", "502/07");
            st.setString("loclab", "LPL");
            st.execute();
        });

    const double select = bestMicros(database, n, rounds, "select \"nombre\" from \"localidad\" where \"codigo\" = :co",
                                     [](db::Statement& st, int i) {
                                         // Alternates between two codes on each execution.
                                         st.setString("co", i % 2 ? "LPL" : "CAB");
                                         st.execute();
                                         (void)st.field("nombre").asString();
                                     });

    std::printf("executions per round: %d, best of %d rounds, process CPU time\n", n, rounds);
    std::printf("insert, 8 values:                 %8.2f us/execution\n", insert);
    std::printf("update or insert, 25 values:      %8.2f us/execution\n", upsert);
    std::printf("keyed select, 1 value:            %8.2f us/execution\n", select);
    return 0;
}
