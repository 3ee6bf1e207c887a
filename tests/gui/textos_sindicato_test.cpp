// The text fields whose values reach the union refuse ";", control characters and characters
// the export file's code page cannot hold, as typed and as pasted; what is saved is clean.
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "core/modulo_database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "reference/empresa.h"
#include "reference/legajos.h"
#include "reference/localidad.h"
#include "reference_support.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "widgets/keyfilters.h"
#include "widgets/maskedit.h"

// Each test opens a form and drives its fields by keystrokes and clipboard pastes. It counts the
// beeps each input caused, then saves and reads the stored values back from the local database.
class TextosSindicatoTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestApp> app;
    // Held weakly, so cleanup deletes the form only if it still exists.
    QPointer<QWidget> w;

    // Focus can arrive later than setFocus, hence the wait. end(false) puts the cursor at the end
    // without selecting, so what follows is appended and replaces nothing.
    static void enfocar(QLineEdit* e) {
        e->setFocus();
        QTRY_VERIFY(e->hasFocus());
        e->end(false);
    }
    // Types text at the end of the field; returns the beeps it caused.
    static int teclear(QLineEdit* e, const QString& text) {
        enfocar(e);
        // Refusals are counted as the rise in the beep counter, one per refused key.
        const int antes = widgets::beepCount();
        // Key by key with its text, as a keyboard layout that has the character types it.
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
        return widgets::beepCount() - antes;
    }
    // The paste goes through the field's own handling, like a user's paste. A paste with several
    // refused characters still counts one beep, as the tests below expect.
    static int pegar(QLineEdit* e, const QString& text) {
        enfocar(e);
        QApplication::clipboard()->setText(text);
        const int antes = widgets::beepCount();
        e->paste();
        return widgets::beepCount() - antes;
    }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        // Every box is answered with 1, so save confirmations do not wait for a person.
        modal::setResponder([](const modal::Request&) { return 1; });
    }
    void cleanup() {
        if (w) delete w.data();
        app.reset();
    }

    // The rows give the rule: ";" is dropped, a CR LF pair or a tab becomes one space, other
    // control characters (0x01, ESC, DEL, 0x85) are dropped, and characters the code page holds
    // pass.
    void thePlainRuleOfPastedText_data() {
        QTest::addColumn<QString>("pegado");
        QTest::addColumn<QString>("queda");
        QTest::newRow("plain") << "MITRE 5"
                               << "MITRE 5";
        QTest::newRow("separator") << "A;B;C"
                                   << "ABC";
        QTest::newRow("line break") << "Calle 1\r\nPiso 2"
                                    << "Calle 1 Piso 2";
        QTest::newRow("tab") << "A\tB"
                             << "A B";
        QTest::newRow("controls") << QString("A") + QChar(0x01) + QChar(0x1B) + QChar(0x7F) + QChar(0x85) + "B"
                                  << "AB";
        QTest::newRow("code page") << QString::fromUtf8("O\u2019Brien \u20AC \u2014 \u00F1")
                                   << QString::fromUtf8("O\u2019Brien \u20AC \u2014 \u00F1");
        // Ł, ź, 中 and the emoji drop while their surrounding spaces stay: "Łodź 中 x😀" leaves "od
        // x", with two spaces.
        QTest::newRow("outside the code page") << QString::fromUtf8("\u0141od\u017A \u4E2D x\U0001F600") << "od  x";
    }
    void thePlainRuleOfPastedText() {
        QFETCH(QString, pegado);
        QFETCH(QString, queda);
        QCOMPARE(widgets::acceptedUnionText(pegado), queda);
    }

    void companyFieldsRefuseTypedAndPastedBreakers() {
        TFempresas* e = reftest::abrir<TFempresas>().data();
        w = e;
        for (QLineEdit* f : {e->DBEdit2, e->DBEdit3, e->DBEdit6, e->DBEdit7}) {
            f->clear();
            QCOMPARE(teclear(f, "A;B"), 1);
            QCOMPARE(f->text(), QStringLiteral("AB"));
            QCOMPARE(teclear(f, QString::fromUtf8("\u0141")), 1);        // Ł: no place in the file's code page
            QCOMPARE(teclear(f, QString::fromUtf8("\u00D1\u20AC")), 0);  // Ñ and € have one
            QCOMPARE(f->text(), QString::fromUtf8("AB\u00D1\u20AC"));
            f->clear();
            // "X;Y\r\nZ" gives one beep for the whole paste and leaves "XY Z". The cursor ends at
            // 4, just after the inserted text.
            QCOMPARE(pegar(f, "X;Y\r\nZ"), 1);
            QCOMPARE(f->text(), QStringLiteral("XY Z"));
            QCOMPARE(f->cursorPosition(), 4);
        }
        e->DBEdit4->clear();
        // This field turns text to upper case, so "l;p" is stored as "LP".
        QCOMPARE(pegar(e->DBEdit4, "l;p"), 1);
        QCOMPARE(e->DBEdit4->text(), QStringLiteral("LP"));
        e->DBEdit4->clear();  // leaving an unknown locality code would call the focus back

        e->DBEdit2->setText(QString());
        // ";" drops, the tab becomes a space and 中 drops, leaving "COOP SUR — " with its trailing
        // space. That text is saved as it stands.
        pegar(e->DBEdit2, QString::fromUtf8("COOP;\tSUR \u2014 \u4E2D"));
        e->DBEdit3->setText(QString());
        // A lone LF also becomes one space: "SARMIENTO 10".
        pegar(e->DBEdit3, "SARMIENTO\n10");
        QTest::mouseClick(e->Button2, Qt::LeftButton);
        QCOMPARE(reftest::textos().last(), QStringLiteral("Datos guardados con exito."));
        QCOMPARE(testdb::scalar(app->localDb(), "select \"nombre\" from \"empresa\""),
                 QString::fromUtf8("COOP SUR \u2014 "));
        QCOMPARE(testdb::scalar(app->localDb(), "select \"domicilio\" from \"empresa\""),
                 QStringLiteral("SARMIENTO 10"));
    }

    void employeeFieldsRefuseBreakersAndSaveCleanTexts() {
        TFlegajos* e = reftest::abrir<TFlegajos>().data();
        w = e;
        e->cuil->setFocus();
        // A new CUIL followed by Tab moves the focus to the name field; the wait covers that move.
        QTest::keyClicks(e->cuil, "20555555556");
        QTest::keyClick(e->cuil, Qt::Key_Tab);
        QTRY_VERIFY(e->nombre->hasFocus());
        QCOMPARE(teclear(e->nombre, "PEREZ;JUAN"), 1);
        // The leading CR LF becomes one space after "PEREZJUAN", giving "PEREZJUAN O’HARA". The
        // typographic apostrophe is kept because the code page holds it.
        QCOMPARE(pegar(e->nombre, QString::fromUtf8("\r\nO\u2019HARA")), 1);
        QCOMPARE(e->nombre->text(), QString::fromUtf8("PEREZJUAN O\u2019HARA"));
        // Digits in the ID field are accepted with no beep.
        QCOMPARE(teclear(e->nro_dni, "30111222"), 0);
        for (QLineEdit* f : {e->domicilio, e->email, e->domlab, e->maillab}) {
            f->clear();
            QCOMPARE(pegar(f, "a;b\tc"), 1);
            QCOMPARE(f->text(), QStringLiteral("ab c"));
        }
        // Digits-only fields are typed digit by digit; a pasted text still loses its breakers.
        for (QLineEdit* f : {e->telefono, e->celular, e->cbu, e->edificio, e->convenio, e->tellab}) {
            f->clear();
            // The trailing newline becomes a space, and it is kept even in a digits-only field:
            // "1234 ".
            QCOMPARE(pegar(f, "12;34\n"), 1);
            QCOMPARE(f->text(), QStringLiteral("1234 "));
        }
        QTest::mouseClick(e->Button4, Qt::LeftButton);
        QCOMPARE(reftest::textos().last(), QStringLiteral("La Grabacion fue exitosa!!!"));
        // Reads one column of the employee just saved, found by its CUIL.
        const auto col = [this](const char* c) {
            return testdb::scalar(app->localDb(),
                                  QString("select \"%1\" from \"legajos\" where \"cuil\" = '20555555556'").arg(c));
        };
        QCOMPARE(col("nombre"), QString::fromUtf8("PEREZJUAN O\u2019HARA"));
        QCOMPARE(col("domicilio"), QStringLiteral("ab c"));
        QCOMPARE(col("mail_laboral"), QStringLiteral("ab c"));
        QCOMPARE(col("cbu"), QStringLiteral("1234 "));
    }

    // A locality's code and name go to the union with the employees and the company.
    void localityCodeAndNameRefuseBreakers() {
        // Two known rows: the form opens on one of them, and the second leaves room for nbNext to
        // move. The stored name is later read by the code 'AZU'.
        testdb::exec(app->localDb(),
                     "delete from \"localidad\";"
                     "insert into \"localidad\" values ('AZU','AZUL','B7300','BUENOS AIRES');"
                     "insert into \"localidad\" values ('CBA','CORDOBA','X5000','CORDOBA');");
        TFlocalidad* l = reftest::abrir<TFlocalidad>().data();
        w = l;
        l->DBEdit1->setText(QString());
        // The code field's upper-casing still applies to accepted keys, and ";" and "Ł" each cost
        // one beep.
        QCOMPARE(teclear(l->DBEdit1, "a;b"), 1);
        QCOMPARE(teclear(l->DBEdit1, QString::fromUtf8("\u0141")), 1);
        QCOMPARE(l->DBEdit1->text(), QStringLiteral("AB"));  // still upper case
        l->DBEdit1->setText(QString());
        QCOMPARE(pegar(l->DBEdit1, "x;y"), 1);
        QCOMPARE(l->DBEdit1->text(), QStringLiteral("XY"));
        l->DBEdit2->setText(QString());
        QCOMPARE(teclear(l->DBEdit2, "SAN;"), 1);
        // One beep for the paste: ";" and 中 drop and CR LF becomes a space, giving "SANMARTIN SUR
        // Ñ".
        QCOMPARE(pegar(l->DBEdit2, QString::fromUtf8("MARTIN;\r\nSUR \u4E2D\u00D1")), 1);
        QCOMPARE(l->DBEdit2->text(), QString::fromUtf8("SANMARTIN SUR \u00D1"));
        // The form must be editing, so that moving to another row posts the edited one.
        QVERIFY(l->editando());

        QTest::mouseClick(l->nbNext, Qt::LeftButton);  // posts the row (the table keeps its code)
        // Back on the edited row, the field still shows the typed code "XY".
        QTest::mouseClick(l->nbPrior, Qt::LeftButton);
        QCOMPARE(l->DBEdit1->text(), QStringLiteral("XY"));
        // The query uses the form's Tlocalidad and looks the row up by 'AZU', the code the posted
        // row kept.
        db::Statement st(DataModule1->ibd1, l->Tlocalidad);
        st.setSql("select \"nombre\" from \"localidad\" where \"codigo\" = 'AZU'");
        st.execute();
        QCOMPARE(st.field("nombre").asString(), QString::fromUtf8("SANMARTIN SUR \u00D1"));
        st.close();
    }

    // A record stored before the rule is shown as stored, with no beep: nothing is changed
    // behind the user's back; the export file takes care of such texts.
    void storedTextsLoadAsTheyAre() {
        // Inserted with SQL, so the ";" characters never pass through the field filters.
        testdb::exec(app->localDb(),
                     "insert into \"legajos\" (\"cuil\", \"nombre\", \"nro_dni\", \"domicilio\", \"motivo_baja\") "
                     "values ('20123456789', 'PEREZ;JUAN', '1', 'CALLE;1', -1)");
        TFlegajos* e = reftest::abrir<TFlegajos>().data();
        w = e;
        // Beeps are counted from before the record loads, so any beep on loading would show.
        const int antes = widgets::beepCount();
        e->cuil->setFocus();
        QTest::keyClicks(e->cuil, "20123456789");
        QTest::keyClick(e->cuil, Qt::Key_Tab);
        // The record loads after Tab moves on from the CUIL, so the check waits for it.
        QTRY_COMPARE(e->nombre->text(), QStringLiteral("PEREZ;JUAN"));
        QCOMPARE(e->domicilio->text(), QStringLiteral("CALLE;1"));
        QCOMPARE(widgets::beepCount(), antes);
    }
};

QTEST_MAIN(TextosSindicatoTest)
#include "textos_sindicato_test.moc"
