#include "support/testdb.h"

#include <QDir>
#include <QTemporaryDir>

#include "data/database.h"
#include "data/embedded.h"
#include "data/script.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace testdb {
namespace {
const QStringList kParams{"user_name=sysdba"};
}

void initEmbedded() {
    static QTemporaryDir root(QDir::tempPath() + "/norvalia-fbroot-XXXXXX");
    db::prepareEmbeddedEngine(root.path());
}

QString sourceDir() { return QStringLiteral(NORVALIA_SOURCE_DIR); }
QString scriptPath(const QString& name) { return sourceDir() + "/db/" + name; }

static void build(const QString& path, const QStringList& scripts) {
    db::Database::createDatabase(path, kParams);
    db::Database database;
    database.setDatabaseName(path);
    database.setParams(kParams);
    database.open();
    for (const QString& s : scripts) db::runSqlScriptFile(database, scriptPath(s));
    database.close();
}

// Building a database from the scripts takes seconds; each kind is built once per test
// process and copied for every test.
static QString create(const QString& dir, const QString& fileName, const QStringList& scripts) {
    initEmbedded();
    static QTemporaryDir templates(QDir::tempPath() + "/norvalia-templates-XXXXXX");
    const QString templ = templates.filePath(scripts.join('+') + ".fdb");
    if (!QFile::exists(templ)) build(templ, scripts);
    const QString path = QDir(dir).absoluteFilePath(fileName);
    QFile::remove(path);
    if (!QFile::copy(templ, path)) throw std::runtime_error("no se pudo copiar la base de prueba");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return path;
}

QString createLocalDatabase(const QString& dir, bool seed, const QString& fileName) {
    QStringList scripts{"local_schema.sql"};
    if (seed) scripts << "local_seed.sql";
    return create(dir, fileName, scripts);
}

QString createUnionDatabase(const QString& dir, const QString& fileName) {
    return create(dir, fileName, {"union_schema.sql"});
}

static void withDatabase(const QString& file, const std::function<void(db::Database&)>& f) {
    initEmbedded();
    db::Database database;
    database.setDatabaseName(file);
    database.setParams(kParams);
    database.open();
    f(database);
    database.close();
}

void exec(const QString& databaseFile, const QString& sql) {
    withDatabase(databaseFile, [&](db::Database& d) { db::runSqlScript(d, sql); });
}

QString scalar(const QString& databaseFile, const QString& sql) {
    QString out;
    withDatabase(databaseFile, [&](db::Database& d) {
        db::Transaction tr(d, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
        db::Statement st(d, tr);
        st.setSql(sql);
        st.execute();
        if (st.recordCount() > 0) out = st.field(0).asString();
    });
    return out;
}

int count(const QString& databaseFile, const QString& table, const QString& where) {
    QString sql = QString("select count(*) from \"%1\"").arg(table);
    if (!where.isEmpty()) sql += " where " + where;
    return scalar(databaseFile, sql).toInt();
}

}  // namespace testdb
