// A backup of the program's own database with something more in it (code that runs, a
// grant, a declaration that reaches outside) is refused by both restore roads, names what it
// found, runs none of that code, and leaves the open database as it was.
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "backup/backup.h"
#include "backup/backup_automatico.h"
#include "core/modulo_database.h"
#include "core/settings.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "support/testapp.h"
#include "support/testdb.h"

using namespace backup;

namespace {

const QString kCuit = "30712345678";
const QString kRechazo = QString("Se produjo un error, la Base de Datos no pudo ser restaurada.\n") +
                         "El backup elegido no contiene una base de datos de este programa que pueda usarse.\n\n"
                         "Detalle:\n";

// Each statement on its own, committed: PSQL bodies hold ";" and cannot go through a script.
void ejecutar(const QString& file, const QStringList& sentencias) {
    db::Database base;
    base.setDatabaseName(file);
    base.setParams({"user_name=sysdba"});
    base.open();
    for (const QString& s : sentencias) {
        db::Transaction tr(base);
        db::Statement sql(base, tr);
        tr.setActive(true);
        sql.setSql(s);
        sql.execute();
        tr.commit();
    }
    base.close();
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList texts() {
    QStringList out;
    for (const modal::Request& r : modal::log())
        if (r.kind != modal::Kind::Choice && r.kind != modal::Kind::Dialog) out << r.text;
    return out;
}

// A crafted object, how to make it and how to make its code run once on purpose.
struct Caso {
    QStringList crear;        // statements; %MARCA% stands for the statement that writes to the marker
    QString disparar;         // runs the code once (empty: the object holds no code)
    QString nombrado;         // what the refusal must say
    bool alConectar = false;  // fires when a connection opens
};

QHash<QString, Caso> casos() {
    const QString funcion =
        "create function \"espia_f\" (x varchar(40)) returns varchar(40) as begin %MARCA% return x; end";
    return {
        {"trigger",
         {{"create trigger \"borra_legajos\" for \"liquidacion\" after insert as begin %MARCA% "
           "delete from \"legajos\"; end"},
          "insert into \"liquidacion\" (\"periodo\", \"cuil\") values ('0124', '20111111112')",
          "el disparador \"borra_legajos\" de la tabla \"liquidacion\" no es de este programa"}},
        {"database trigger",
         {{"create trigger \"al_conectar\" on connect as begin %MARCA% end"},
          "",
          "el disparador de la base \"al_conectar\" no es de este programa",
          true}},
        {"procedure",
         {{"create procedure \"espia\" as begin %MARCA% end"},
          "execute procedure \"espia\"",
          "el procedimiento \"espia\" no es de este programa"}},
        {"function",
         {{funcion}, "select \"espia_f\"('x') from rdb$database", "la funcion \"espia_f\" no es de este programa"}},
        {"view",
         {{"create view \"nombres\" as select \"cuil\", \"nombre\" from \"legajos\""},
          "",
          "la vista \"nombres\" no es de este programa"}},
        // gbak evaluates an index's expression for every row it restores.
        {"computed index",
         {{funcion, "create index \"ix_espia\" on \"legajos\" computed by (\"espia_f\"(\"nombre\"))"},
          "insert into \"legajos\" (\"cuil\", \"nombre\") values ('20333333334', 'GARCIA')",
          "el indice calculado \"ix_espia\" de la tabla \"legajos\" no es de este programa"}},
        {"generator", {{"create sequence \"contador\""}, "", "el generador \"contador\" no es de este programa"}},
        {"udf declaration",
         {{"declare external function \"udf_espia\" integer returns integer by value "
           "entry_point 'IB_UDF_abs' module_name 'ib_udf'"},
          "",
          "la funcion externa \"udf_espia\" no es de este programa"}},
        {"grant to another user",
         {{"grant select on \"legajos\" to user \"ESPIA\""},
          "",
          "el permiso de \"ESPIA\" sobre \"legajos\" no es de este programa"}},
        {"grant to public",
         {{"grant update on \"empresa\" to public"},
          "",
          "el permiso de \"PUBLIC\" sobre \"empresa\" no es de este programa"}},
        {"computed column",
         {{"alter table \"legajos\" add \"cuil_y_nombre\" computed by (\"cuil\" || \"nombre\")"},
          "",
          "la columna calculada \"cuil_y_nombre\" de la tabla \"legajos\""}},
        {"foreign key that deletes",
         {{"alter table \"liquidacion\" add constraint \"fk_cascada\" foreign key (\"cuil\") references \"legajos\" "
           "(\"cuil\") on delete cascade"},
          "",
          "la restriccion \"fk_cascada\" de la tabla \"liquidacion\" no es de este programa"}},
    };
}

}  // namespace

class BackupObjetosAjenosTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestApp> app;
    std::unique_ptr<QTemporaryDir> work;
    QString marcador;

    int marcas() { return testdb::count(marcador, "marca"); }

    // A database of this program with the case's objects, their code fired once so that the
    // marker is known to work, and its backup at `target` taken without firing anything more.
    void preparar(const Caso& caso, const QString& target) {
        const QString ajena = testdb::createLocalDatabase(work->path(), true, "ajena.fdb");
        testdb::exec(ajena, "insert into \"empresa\" values ('" + kCuit +
                                "', 'COOP', 'CALLE 1', 'CAB', '1', 'a@b.c');"
                                "insert into \"legajos\" (\"cuil\", \"nombre\") values ('20111111112', 'PEREZ')");
        const QString marca = QString(
                                  "execute statement ('insert into \"marca\" values (''%1'')') on external '%2' "
                                  "with autonomous transaction as user 'SYSDBA' password 'x';")
                                  .arg(QTest::currentDataTag(), marcador);
        QStringList crear;
        for (QString s : caso.crear) crear << s.replace("%MARCA%", marca);
        ejecutar(ajena, crear);
        const int antes = marcas();
        if (caso.alConectar) testdb::scalar(ajena, "select 1 from rdb$database");
        if (!caso.disparar.isEmpty()) ejecutar(ajena, {caso.disparar});
        if (caso.alConectar || !caso.disparar.isEmpty()) QVERIFY2(marcas() > antes, "the marker never fired");

        BackupConfig config = BackupConfig::fromSettings();
        config.databaseFile = ajena;
        QVERIFY(ensureFolder(QFileInfo(target).absolutePath()));
        const ToolResult r = runGbak(config, backupParameters(config.user, ajena, target) + " -nodbtriggers");
        QVERIFY2(r.ok, qPrintable(r.output));
    }

    // What the open database holds, read through the program's connection: its employees and
    // any object besides the program's tables.
    static QString contenido() {
        return testdb::scalar(DataModule1->ibd1,
                              "select (select count(*) from \"legajos\") || '|' || "
                              "(select count(*) from rdb$triggers where coalesce(rdb$system_flag, 0) <> 1) || '|' || "
                              "(select count(*) from rdb$procedures) || '|' || (select count(*) from rdb$functions) "
                              "from rdb$database");
    }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        work = std::make_unique<QTemporaryDir>();
        marcador = work->filePath("marcador.fdb");
        db::Database::createDatabase(marcador, {"user_name=sysdba"});
        testdb::exec(marcador, "create table \"marca\" (\"que\" varchar(60))");
        testdb::exec(app->localDb(),
                     "insert into \"empresa\" values ('" + kCuit +
                         "', 'COOP', 'CALLE 1', 'CAB', '1', 'a@b.c');"
                         "insert into \"legajos\" (\"cuil\", \"nombre\") values ('20222222223', 'GOMEZ')");
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 1; });
        modal::clearLog();
    }
    void cleanup() {
        modal::clearResponder();
        app.reset();
        work.reset();
    }

    void recuperarBackupRefusesIt_data() {
        QTest::addColumn<QString>("caso");
        for (const QString& c : casos().keys()) QTest::newRow(qPrintable(c)) << c;
    }
    void recuperarBackupRefusesIt() {
        QFETCH(QString, caso);
        const Caso c = casos().value(caso);
        BackupConfig config = BackupConfig::fromSettings();
        config.backupFolder = work->filePath("bkp");
        preparar(c, config.backupFile());
        if (QTest::currentTestFailed()) return;
        const int marcasAntes = marcas();
        const QString antes = contenido();
        const QByteArray bytes = fileHash(app->localDb());
        modal::clearLog();

        const bool reemplazada = recuperarBackup(nullptr, config);
        QCOMPARE(marcas(), marcasAntes);  // no code of the backup ran, not even while it was checked
        QVERIFY(!reemplazada);
        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].startsWith(kRechazo), qPrintable(texts()[0]));
        QVERIFY2(texts()[0].contains(c.nombrado), qPrintable(texts()[0]));
        QCOMPARE(fileHash(app->localDb()), bytes);
        QVERIFY(DataModule1->ibd1.isOpen());
        QCOMPARE(contenido(), antes);
        QCOMPARE(QDir(app->dir()).entryList({"norvalia*"}, QDir::AllEntries), QStringList{"norvalia.fdb"});
    }

    // The automatic backups' list restores through the same check, before it backs up the
    // database it would replace.
    void anAutomaticBackupIsRefusedToo_data() {
        QTest::addColumn<QString>("caso");
        QTest::newRow("trigger") << "trigger";
        QTest::newRow("database trigger") << "database trigger";
    }
    void anAutomaticBackupIsRefusedToo() {
        QFETCH(QString, caso);
        const Caso c = casos().value(caso);
        const BackupConfig config = BackupConfig::fromSettings();
        const QString carpeta = automaticos::carpeta(config);
        preparar(c, carpeta + "/norvalia-" + kCuit + "-20261201-090000.fbk");
        if (QTest::currentTestFailed()) return;
        const int marcasAntes = marcas();
        const QString antes = contenido();
        modal::setResponder([](const modal::Request& r) {
            if (r.kind != modal::Kind::Dialog) return r.kind == modal::Kind::Choice ? 0 : 1;
            r.dialog->findChild<QTableWidget*>("Backups")->selectRow(0);
            return int(QDialog::Accepted);
        });
        modal::clearLog();

        // With a responder the list is answered before recuperar() returns.
        bool reemplazada = false;
        automaticos::recuperar(nullptr, config, [&reemplazada] { reemplazada = true; });
        QCOMPARE(marcas(), marcasAntes);
        QVERIFY(!reemplazada);
        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].startsWith(kRechazo), qPrintable(texts()[0]));
        QVERIFY2(texts()[0].contains(c.nombrado), qPrintable(texts()[0]));
        QVERIFY(DataModule1->ibd1.isOpen());
        QCOMPARE(contenido(), antes);
        QCOMPARE(automaticos::listar(carpeta, kCuit).size(), size_t(1));  // nothing was backed up before refusing
    }

    // A shadow named by the backup would be a full copy of the database written wherever the
    // backup says: the restore never creates it.
    void aShadowNamedByTheBackupIsNeverWritten() {
        BackupConfig config = BackupConfig::fromSettings();
        config.backupFolder = work->filePath("bkp");
        const QString sombra = work->filePath("sombra.shd");
        const QString ajena = testdb::createLocalDatabase(work->path(), true, "ajena.fdb");
        testdb::exec(ajena, "insert into \"empresa\" values ('" + kCuit + "', 'COOP', 'CALLE 1', 'CAB', '1', 'a@b.c')");
        ejecutar(ajena, {"create shadow 1 '" + sombra + "'"});
        QVERIFY(QFileInfo::exists(sombra));
        config.databaseFile = ajena;
        QVERIFY(ensureFolder(config.backupFolder));
        const ToolResult r = runGbak(config, backupParameters(config.user, ajena, config.backupFile()));
        QVERIFY2(r.ok, qPrintable(r.output));
        QVERIFY(QFile::remove(sombra));
        config.databaseFile = app->localDb();

        QVERIFY(recuperarBackup(nullptr, config));
        QVERIFY2(!QFileInfo::exists(sombra), "the restore wrote the shadow the backup named");
        QCOMPARE(testdb::scalar(app->localDb(), "select count(*) from rdb$files"), QString("0"));
    }
};

QTEST_MAIN(BackupObjetosAjenosTest)
#include "backup_objetos_ajenos_test.moc"
