/*
 * Drives the backup and restore menu items of the main window from start to finish against a test
 * database, with the confirmation question answered "Si" by a scripted responder. The test takes a
 * backup and deletes every "localidad" row through the program's connection. It then restores and
 * checks the logged messages in order, waits for the window to close itself, and counts the rows
 * again.
 */
#include <QAction>
#include <QFileInfo>
#include <QPointer>
#include <QtTest>

#include "app/menu.h"
#include "core/modulo_database.h"
#include "core/settings.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "support/testapp.h"
#include "support/testdb.h"

// The user's road through the menu "Mantenimiento" with the program's own settings:
// "Backup", a change, "Recuperar Backup", and the program ends on the restored database.
class BackupMenuTest : public QObject {
    Q_OBJECT

private slots:
    void backupThenRestoreFromTheMenu() {
        TestApp app;
        // "Si" to the question before the restore.
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 1; });
        const QString folder = Settings::current().backupFolder;
        // The backup folder must not exist yet, so the backup step has to create it.
        QVERIFY(!QFileInfo::exists(folder));

        QPointer<TFmenu> menu = new TFmenu;
        // Closing the window then deletes it, and the QPointer goes null, which the check at the
        // end relies on.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* backupItem = menu->findChild<QAction*>("backup1");
        QAction* restoreItem = menu->findChild<QAction*>("RecuperarBackup1");
        QVERIFY(backupItem && restoreItem);

        const int localidades = testdb::count(app.localDb(), "localidad");
        QVERIFY(localidades > 0);
        backupItem->trigger();
        // The log is never cleared, so the later expected count of three is this message, the
        // question and the restore result.
        QCOMPARE(modal::log().size(), size_t(1));
        QCOMPARE(modal::log().back().text, "Backup realizado con Exito!!!\nEl mismo esta en la carpeta " + folder);
        QVERIFY(QFileInfo(folder + "/norvalia.fbk").size() > 0);
        QVERIFY(menu);

        {
            db::Transaction tr(DataModule1->ibd1);
            db::Statement sql(DataModule1->ibd1, tr);
            sql.setSql("delete from \"localidad\"");
            sql.execute();
            tr.commit();
        }

        restoreItem->trigger();
        QCOMPARE(modal::log().size(), size_t(3));
        QCOMPARE(modal::log()[1].kind, modal::Kind::Choice);
        QCOMPARE(modal::log()[1].buttons, QStringList({"Si", "No"}));
        QCOMPARE(modal::log().back().text,
                 QString("Base de Datos restaurada con Exito.\nEl Programa se cerrara.Al ejecutarlo nuevamente el "
                         "proceso estara finalizado!!!"));
        // QTRY_VERIFY polls while processing events, so the close is not required to finish inside
        // trigger().
        QTRY_VERIFY(menu.isNull());  // the main window closed: the program ends
        QVERIFY(!DataModule1->ibd1.isOpen());
        // The count is read from the file directly because the program's connection is closed by
        // now.
        QCOMPARE(testdb::count(app.localDb(), "localidad"), localidades);
    }
};

QTEST_MAIN(BackupMenuTest)
#include "backup_menu_test.moc"
