#include "support/testdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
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

// The scripts of each kind of database; every kind is built once and copied for each test.
static const QList<QStringList>& kinds() {
    static const QList<QStringList> k{
        {"local_schema.sql", "local_seed.sql"}, {"local_schema.sql"}, {"union_schema.sql"}};
    return k;
}

// Named after what the scripts hold, so that a changed script never meets an old copy.
static QString templatesFolder() {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QStringList& scripts : kinds())
        for (const QString& name : scripts) {
            QFile f(scriptPath(name));
            if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("falta el script " + name.toStdString());
            hash.addData(name.toUtf8());
            hash.addData(f.readAll());
        }
    return QStringLiteral(NORVALIA_BINARY_DIR) + "/test-templates/" + hash.result().toHex().left(12);
}

static QString templatePath(const QString& folder, const QStringList& scripts) {
    return folder + "/" + QString(scripts.join('+')).replace(".sql", "") + ".fdb";
}

// Test programs run in parallel: the first one that finds a template missing builds it under
// a lock, beside its final name, and renames it when it is complete.
static QString templateFor(const QStringList& scripts) {
    static const QString folder = templatesFolder();
    QString path = templatePath(folder, scripts);
    if (QFile::exists(path)) return path;
    QDir().mkpath(folder);
    QLockFile lock(folder + "/.lock");
    lock.setStaleLockTime(10 * 60 * 1000);  // a build on a loaded machine takes a while; a dead owner frees it at once
    if (!lock.lock()) throw std::runtime_error("no se pudo bloquear la carpeta de bases modelo");
    if (!QFile::exists(path)) {
        const QString partial = path + ".partial";
        QFile::remove(partial);
        build(partial, scripts);
        if (!QFile::rename(partial, path)) throw std::runtime_error("no se pudo guardar la base modelo");
    }
    return path;
}

void buildTemplates() {
    initEmbedded();
    const QString folder = templatesFolder();
    // A fresh set for every run: the scripts are not all that shapes a database (the script
    // runner does too), so nothing built by an earlier build of the tests is trusted.
    QDir(QStringLiteral(NORVALIA_BINARY_DIR) + "/test-templates").removeRecursively();
    for (const QStringList& scripts : kinds()) templateFor(scripts);
}

static QString create(const QString& dir, const QString& fileName, const QStringList& scripts) {
    initEmbedded();
    const QString templ = templateFor(scripts);
    QString path = QDir(dir).absoluteFilePath(fileName);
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

QString scalar(db::Database& database, const QString& sql) {
    db::Transaction tr(database, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
    db::Statement st(database, tr);
    st.setSql(sql);
    st.execute();
    return st.recordCount() > 0 ? st.field(0).asString() : QString();
}

QString scalar(const QString& databaseFile, const QString& sql) {
    QString out;
    withDatabase(databaseFile, [&](db::Database& d) { out = scalar(d, sql); });
    return out;
}

int count(const QString& databaseFile, const QString& table, const QString& where) {
    QString sql = QString("select count(*) from \"%1\"").arg(table);
    if (!where.isEmpty()) sql += " where " + where;
    return scalar(databaseFile, sql).toInt();
}

}  // namespace testdb
