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
        if (t.startsWith("--")) continue;
        clean += line + '\n';
    }
    Transaction tr(database, Transaction::readCommitted(), DefaultAction::Rollback);
    Statement st(database, tr);
    // Split on ";" outside quotes.
    QString current;
    QChar quote;
    for (const QChar c : clean) {
        if (!quote.isNull()) { if (c == quote) quote = QChar(); current += c; continue; }
        if (c == '\'' || c == '"') { quote = c; current += c; continue; }
        if (c == ';') {
            if (!current.trimmed().isEmpty()) {
                st.setSql(current.trimmed());
                st.execute();
                st.clear();
                tr.commit();
            }
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty()) {
        st.setSql(current.trimmed());
        st.execute();
        st.clear();
        tr.commit();
    }
}

void runSqlScriptFile(Database& database, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("No se pudo leer el archivo %1.").arg(path));
    runSqlScript(database, QString::fromUtf8(f.readAll()));
}

}  // namespace db
