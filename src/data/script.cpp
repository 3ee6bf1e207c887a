/*
 * Runs a SQL script text in one read-committed transaction. Whole-line comments are dropped, the
 * rest is cut at semicolons outside quotes, and each piece runs through one reused Statement. A
 * piece whose first word is a DDL verb commits at once; all other pieces commit together at the
 * end.
 */
#include "data/script.h"

#include <QFile>

#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace db {

void runSqlScript(Database& database, const QString& scriptText) {
    QString clean;
    for (const QString& line : scriptText.split('\n')) {
        const QString t = line.trimmed();
        // Only lines that start with "--" after trimming are dropped; a "--" after code stays in
        // the text.
        if (t.startsWith("--")) continue;
        clean += line + '\n';
    }
    Transaction tr(database, Transaction::readCommitted(), DefaultAction::Rollback);
    Statement st(database, tr);
    // DDL must be committed before the rows that use it; rows are committed together.
    auto run = [&](const QString& text) {
        st.setSql(text);
        st.execute();
        // The prepared statement is released before a possible commit, and each piece is prepared
        // afresh.
        st.clear();
        const QString head = text.section(' ', 0, 0).toLower();
        // The head is the text before the first space, lowercased: "CREATE TABLE t (...)" gives
        // "create".
        if (head == "create" || head == "alter" || head == "drop" || head == "recreate") tr.commit();
    };
    // Split on ";" outside quotes.
    QString current;
    // Null outside quotes, otherwise the quote that opened the literal. A doubled '' closes and
    // reopens it, so semicolons inside stay in the literal.
    QChar quote;
    for (const QChar c : clean) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            current += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            current += c;
            continue;
        }
        if (c == ';') {
            if (!current.trimmed().isEmpty()) run(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    // A last statement without a semicolon still runs.
    if (!current.trimmed().isEmpty()) run(current.trimmed());
    if (tr.active()) tr.commit();
}

void runSqlScriptFile(Database& database, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("No se pudo leer el archivo %1.").arg(path));
    runSqlScript(database, QString::fromUtf8(f.readAll()));
}

}  // namespace db
