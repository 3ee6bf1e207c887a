/*
 * Qt Test cases for the company window, TFempresas, which edits the single row of the "empresa"
 * table. Each test starts from a fresh TestApp and a responder that answers every box with 1, and
 * conEmpresa seeds the row with a chosen locality code. The tests type through the keyboard, press
 * Grabar (Button2) or Salir (Button1), and then check the screen, the logged modal texts and the
 * stored columns. They cover loading, labels and tab order, the CUIT check-digit question, blank
 * and half-typed CUITs, a failed save, the locality lookup by leaving the field or searching, and
 * the question about unsaved changes on Salir.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "core/modulo_database.h"
#include "modal/modal.h"
#include "reference/empresa.h"
#include "reference_support.h"
#include "support/caption.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "widgets/maskedit.h"

namespace {
// The exact text of the Si/No question asked on saving a complete CUIT whose check digit fails;
// several tests compare the logged texts against it.
const QString kPreguntaCuit =
    QString::fromUtf8("El CUIT ingresado no es valido (digito verificador). ¿Grabar de todos modos?");
// Every question answered "Si", every other box its second answer (OK).
int siATodo(const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 1; }
}  // namespace

class EmpresaTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestApp> app;
    QPointer<TFempresas> w;

    // Reads the column with no where clause, which only makes sense because the table holds at
    // most one row; the tests assert that count where it matters.
    QString empresa(const char* column) {
        return testdb::scalar(app->localDb(), QString("select \"%1\" from \"empresa\"").arg(column));
    }
    // The seeded CUIT 30712345674 fails its check digit, so any save that keeps it asks
    // kPreguntaCuit first. The locality code is given so that tests can use a known code (LPL) or
    // an unknown one (ZZZ).
    void conEmpresa(const QString& localidad) {
        testdb::exec(app->localDb(),
                     QString("insert into \"empresa\" values ('30712345674','COOP NORTE','SARMIENTO 10','%1',"
                             "'4444-5555','coop@norte.ar')")
                         .arg(localidad));
    }
    // Same typing helper as elsewhere: focus, wait, clear through the keyboard and then type, so
    // the field's own filtering and mask apply.
    void escribir(QLineEdit* e, const QString& text) {
        e->setFocus();
        QTRY_VERIFY(e->hasFocus());
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        modal::setResponder([](const modal::Request&) { return 1; });
    }
    void cleanup() {
        // Guarded, as the QPointer is null once the window has freed itself on closing.
        if (w) delete w.data();
        app.reset();
    }

    void loadsTheCompanyRow() {
        conEmpresa("LPL");
        w = reftest::abrir<TFempresas>();
        QCOMPARE(w->windowTitle(), QStringLiteral("Datos Cooperativa / Empresa"));
        // The mask shows the eleven stored digits with its dashes, as 30-71234567-4.
        QCOMPARE(w->DBEdit8->editText(), QStringLiteral("30-71234567-4"));
        QCOMPARE(w->DBEdit2->text(), QStringLiteral("COOP NORTE"));
        QCOMPARE(w->DBEdit3->text(), QStringLiteral("SARMIENTO 10"));
        QCOMPARE(w->DBEdit4->text(), QStringLiteral("LPL"));
        // The read-only name is looked up from the locality code, not stored in "empresa".
        QCOMPARE(w->Edit1->text(), QStringLiteral("LA PLATA"));
        QCOMPARE(w->DBEdit6->text(), QStringLiteral("4444-5555"));
        QCOMPARE(w->DBEdit7->text(), QStringLiteral("coop@norte.ar"));
        // Loading leaves no transaction of the window active and shows no message.
        QVERIFY(!w->tempresa.active());
        QVERIFY(reftest::textos().isEmpty());
    }

    void controlsLabelsAndTabOrder() {
        w = reftest::abrir<TFempresas>();
        reftest::comprobarControles(w, {
                                           {w->DBEdit8, "C.U.I.T.", 13, false, false},
                                           {w->DBEdit2, "Nombre", 40, false, false},
                                           {w->DBEdit3, "Domicilio", 30, false, false},
                                           {w->DBEdit4, "Localidad", 3, false, false},
                                           {w->DBEdit6, "Telefono", 30, false, false},
                                           {w->DBEdit7, "E-Mail", 40, false, false},
                                       });
        QVERIFY(w->Edit1->isReadOnly());
        QCOMPARE(captionVisible(w->Button1), QStringLiteral("Salir"));
        QCOMPARE(captionVisible(w->Button2), QStringLiteral("Grabar"));
        QCOMPARE(reftest::ordenTab(w->DBEdit8),
                 (QStringList{"DBEdit8", "DBEdit2", "DBEdit3", "DBEdit4", "DBEdit6", "DBEdit7"}));
    }

    void noCompanyRowOpensEmpty() {
        w = reftest::abrir<TFempresas>();
        // An empty masked CUIT shows blanks around the mask's dashes.
        QCOMPARE(w->DBEdit8->editText(), QStringLiteral("  -        - "));
        QVERIFY(w->DBEdit2->text().isEmpty());
        QVERIFY(w->DBEdit4->text().isEmpty());
        QVERIFY(reftest::textos().isEmpty());
    }

    void missingLocalityAtLoadIsToldOnceTheWindowShows() {
        conEmpresa("ZZZ");
        w = new TFempresas;
        // The notice about a missing locality is held back until the window shows; the QTRY waits
        // for it after activation.
        QVERIFY(reftest::textos().isEmpty());  // nothing while the window is still hidden
        reftest::activar(w);
        QTRY_COMPARE(reftest::textos(), QStringList{"No existe ese codigo de localidad"});
        QTRY_VERIFY(w->DBEdit4->hasFocus());
        // An unknown code leaves the name empty and puts the focus on the code.
        QVERIFY(w->Edit1->text().isEmpty());
    }

    void savingTwiceKeepsOneRowWithTheLastValues() {
        conEmpresa("LPL");
        w = reftest::abrir<TFempresas>();
        modal::setResponder(siATodo);  // the CUIT typed fails its check digit: kept all the same
        escribir(w->DBEdit8, "20123456789");
        escribir(w->DBEdit2, "COOP SUR");
        // The quote is stored as typed, and the check below reads it back unchanged.
        escribir(w->DBEdit6, "11 2233'4");
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        escribir(w->DBEdit7, "sur@coop.ar");
        escribir(w->DBEdit3, "  calle 1 ");
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        // Each of the two saves asks the CUIT question (answered Si) and then reports success.
        QCOMPARE(reftest::textos(), (QStringList{kPreguntaCuit, "Datos guardados con exito.", kPreguntaCuit,
                                                 "Datos guardados con exito."}));
        // The second save replaced the row rather than adding one.
        QCOMPARE(testdb::count(app->localDb(), "empresa"), 1);
        QCOMPARE(empresa("cuit"), QStringLiteral("20123456789"));
        QCOMPARE(empresa("nombre"), QStringLiteral("COOP SUR"));
        QCOMPARE(empresa("domicilio"), QStringLiteral("  calle 1 "));  // as typed, blanks kept
        QCOMPARE(empresa("localidad"), QStringLiteral("LPL"));
        QCOMPARE(empresa("telefono"), QStringLiteral("11 2233'4"));
        QCOMPARE(empresa("email"), QStringLiteral("sur@coop.ar"));
        QVERIFY(!w->tempresa.active());
    }

    // A complete CUIT whose check digit fails is questioned before anything is written; "No"
    // (the default) saves nothing and puts the user back on the CUIT.
    void checkDigitIsQuestionedOnSave_data() {
        QTest::addColumn<QString>("cuit");
        QTest::addColumn<int>("respuesta");  // to the question, when there is one: 0 "Si", 1 "No"
        QTest::addColumn<bool>("pregunta");
        QTest::addColumn<bool>("grabado");
        // The valid rows, including the one whose check gives eleven and so expects digit 0, are
        // saved without a question. The "ten" rows expect that no final digit can pass, so even a
        // number ending in 0 is questioned.
        QTest::newRow("valid") << "30712345671" << 1 << false << true;
        QTest::newRow("valid, eleven gives zero") << "23000000000" << 1 << false << true;
        QTest::newRow("wrong digit, No") << "30712345678" << 1 << true << false;
        QTest::newRow("wrong digit, Si") << "30712345678" << 0 << true << true;
        QTest::newRow("ten: no digit is valid, No") << "20000000010" << 1 << true << false;
        QTest::newRow("ten: no digit is valid, Si") << "20000000010" << 0 << true << true;
    }
    void checkDigitIsQuestionedOnSave() {
        QFETCH(QString, cuit);
        QFETCH(int, respuesta);
        QFETCH(bool, pregunta);
        QFETCH(bool, grabado);
        w = reftest::abrir<TFempresas>();
        QList<modal::Request> preguntas;
        modal::setResponder([&](const modal::Request& r) {
            // Non-question boxes, such as the success notice, are answered 1 and not recorded, so
            // preguntas holds only check-digit questions.
            if (r.kind != modal::Kind::Choice) return 1;
            preguntas << r;
            return respuesta;
        });
        escribir(w->DBEdit8, cuit);
        escribir(w->DBEdit2, "COOP");
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QCOMPARE(preguntas.size(), pregunta ? 1 : 0);
        if (pregunta) {
            QCOMPARE(preguntas[0].text, kPreguntaCuit);
            QCOMPARE(preguntas[0].buttons, (QStringList{"Si", "No"}));
            // Index 1 is "No", so pressing Enter on the question saves nothing.
            QCOMPARE(preguntas[0].defaultButton, 1);
        }
        QCOMPARE(testdb::count(app->localDb(), "empresa"), grabado ? 1 : 0);
        if (grabado) {
            QCOMPARE(empresa("cuit"), cuit);
            QCOMPARE(reftest::textos().last(), QStringLiteral("Datos guardados con exito."));
        } else {
            // On No the only text is the question: no save message follows, and the focus returns
            // to the CUIT.
            QCOMPARE(reftest::textos(), QStringList{kPreguntaCuit});
            QTRY_VERIFY(w->DBEdit8->hasFocus());
        }
        QVERIFY(!w->tempresa.active());
    }

    void untouchedCuitIsStoredAsElevenBlanks() {
        w = reftest::abrir<TFempresas>();
        escribir(w->DBEdit2, "NUEVA");
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QCOMPARE(testdb::count(app->localDb(), "empresa"), 1);
        // An untouched mask is stored as eleven blanks, without its dashes.
        QCOMPARE(empresa("cuit"), QStringLiteral("           "));
    }

    void partlyTypedCuitCannotBeSaved() {
        w = reftest::abrir<TFempresas>();
        escribir(w->DBEdit8, "2012");
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        // A half-filled mask is refused before the check-digit question, and it keeps the focus.
        QCOMPARE(reftest::textos(), QStringList{widgets::MaskEdit::refusalText()});
        QVERIFY(w->DBEdit8->hasFocus());
        QCOMPARE(testdb::count(app->localDb(), "empresa"), 0);
    }

    void failedInsertKeepsTheOldRow() {
        conEmpresa("LPL");
        // The check constraint makes the save fail at the database for this one name.
        testdb::exec(app->localDb(),
                     "alter table \"empresa\" add constraint \"ck_nombre\" check (\"nombre\" <> 'RECHAZADO')");
        w = reftest::abrir<TFempresas>();
        modal::setResponder(siATodo);  // the stored CUIT fails its check digit: kept all the same
        escribir(w->DBEdit2, "RECHAZADO");
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        // The stored CUIT is questioned first (answered Si); then the failed write reports its
        // error.
        QCOMPARE(reftest::textos(), (QStringList{kPreguntaCuit, "Se produjo un error no se guardaron los datos."}));
        QVERIFY(!w->tempresa.active());
        QCOMPARE(w->DBEdit2->text(), QStringLiteral("RECHAZADO"));  // the window keeps its fields
        // Closing the window commits nothing of the failed save: the old row is still there.
        w->close();
        QTRY_VERIFY(w.isNull());
        QCOMPARE(testdb::count(app->localDb(), "empresa"), 1);
        QCOMPARE(empresa("nombre"), QStringLiteral("COOP NORTE"));
    }

    void unknownLocalityOnLeavingKeepsTheFocusAndTheName() {
        conEmpresa("LPL");
        w = reftest::abrir<TFempresas>();
        escribir(w->DBEdit4, "zzz");
        // The code field turns what is typed into upper case.
        QCOMPARE(w->DBEdit4->text(), QStringLiteral("ZZZ"));
        QTest::keyClick(w->DBEdit4, Qt::Key_Tab);
        QCOMPARE(reftest::textos(), QStringList{"No existe ese codigo de localidad"});
        QVERIFY(w->DBEdit4->hasFocus());
        QCOMPARE(w->Edit1->text(), QStringLiteral("LA PLATA"));
        // A known code shows its name; an empty code leaves the name as it was.
        escribir(w->DBEdit4, "mdp");
        QTest::keyClick(w->DBEdit4, Qt::Key_Tab);
        QCOMPARE(w->Edit1->text(), QStringLiteral("MAR DEL PLATA"));
        escribir(w->DBEdit4, "");
        QTest::keyClick(w->DBEdit4, Qt::Key_Tab);
        QCOMPARE(w->Edit1->text(), QStringLiteral("MAR DEL PLATA"));
        // Only the unknown code gave a message; leaving an empty code gives none.
        QCOMPARE(reftest::textos().size(), 1);
    }

    void localitySearchFillsCodeAndName() {
        w = reftest::abrir<TFempresas>();
        reftest::Buscador user{"tand", reftest::seleccionar};
        modal::setResponder(user.responder());
        // The double click opens the locality search, and the chosen row fills both the code and
        // the name.
        QTest::mouseDClick(w->DBEdit4, Qt::LeftButton);
        QCOMPARE(user.captions, QStringList{"Busqueda en localidades"});
        QCOMPARE(w->DBEdit4->text(), QStringLiteral("TDL"));
        QCOMPARE(w->Edit1->text(), QStringLiteral("TANDIL"));
        // Leaving the search without choosing changes nothing.
        reftest::Buscador otro{"", reftest::salir};
        modal::setResponder(otro.responder());
        w->DBEdit4DblClick();
        QCOMPARE(w->DBEdit4->text(), QStringLiteral("TDL"));
        QCOMPARE(w->Edit1->text(), QStringLiteral("TANDIL"));
    }

    // The keyboard opens the same search as the double click, and the row chosen fills the
    // code and the name the same way; other keys (a plain Down among them) open nothing.
    void localitySearchOpensFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("F2") << int(Qt::Key_F2) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
        QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
        QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier) << false;
        QTest::newRow("F3") << int(Qt::Key_F3) << int(Qt::NoModifier) << false;
    }
    void localitySearchOpensFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        w = reftest::abrir<TFempresas>();
        QCOMPARE(w->DBEdit4->accessibleDescription(), QStringLiteral("Doble clic, F2 o Alt+Abajo: buscar"));
        reftest::Buscador user{"tand", reftest::seleccionar};
        modal::setResponder(user.responder());
        // The focus is set directly, so the key under test is the first thing the field receives.
        w->DBEdit4->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(w->DBEdit4->hasFocus());
        // Earlier modal records are cleared, so only what the key opens is counted.
        modal::clearLog();
        QTest::keyClick(w->DBEdit4, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (!opens) {
            QCOMPARE(reftest::cuantosDialogos(), 0);
            QVERIFY(w->DBEdit4->text().isEmpty());
            QVERIFY(w->Edit1->text().isEmpty());
            return;
        }
        QCOMPARE(reftest::cuantosDialogos(), 1);
        QCOMPARE(user.captions, QStringList{"Busqueda en localidades"});
        // Keeps what the keyboard produced, to compare with the double-click path below.
        const QStringList porTeclado{w->DBEdit4->text(), w->Edit1->text()};
        QCOMPARE(porTeclado, (QStringList{"TDL", "TANDIL"}));
        QTRY_VERIFY(w->DBEdit4->hasFocus());
        QVERIFY(reftest::textos().isEmpty());

        // The fields are cleared first, so the double click has to fill them again itself for the
        // comparison to mean anything.
        w->DBEdit4->clear();
        w->Edit1->clear();
        QTest::mouseDClick(w->DBEdit4, Qt::LeftButton);
        QCOMPARE(user.captions, (QStringList{"Busqueda en localidades", "Busqueda en localidades"}));
        QCOMPARE((QStringList{w->DBEdit4->text(), w->Edit1->text()}), porTeclado);
    }

    // Unsaved edits are asked about on "Salir", with "No" the default; saved ones are not.
    void closingWithUnsavedEditsAsks_data() {
        QTest::addColumn<bool>("editar");
        QTest::addColumn<bool>("grabar");
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<bool>("pregunta");
        QTest::addColumn<bool>("cerrada");
        // Rows: untouched closes at once; edited with No stays open with the edit; edited with Si
        // closes and discards it; edited then saved closes without asking.
        QTest::newRow("untouched") << false << false << 1 << false << true;
        QTest::newRow("edited, No") << true << false << 1 << true << false;
        QTest::newRow("edited, Si") << true << false << 0 << true << true;
        QTest::newRow("edited and saved") << true << true << 1 << false << true;
    }
    void closingWithUnsavedEditsAsks() {
        QFETCH(bool, editar);
        QFETCH(bool, grabar);
        QFETCH(int, respuesta);
        QFETCH(bool, pregunta);
        QFETCH(bool, cerrada);
        conEmpresa("LPL");
        w = reftest::abrir<TFempresas>();
        modal::setResponder([&](const modal::Request& r) {
            // The seeded CUIT fails its check digit, so a save asks that question; answering Si
            // lets the "edited and saved" row actually save.
            if (r.text == kPreguntaCuit) return 0;  // the stored CUIT is kept
            return r.kind == modal::Kind::Choice ? respuesta : 1;
        });
        if (editar) escribir(w->DBEdit6, "4999-0000");
        if (grabar) QTest::mouseClick(w->Button2, Qt::LeftButton);
        // Clears the save's messages, so the log holds only what Salir produced.
        modal::clearLog();
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        if (pregunta) {
            QCOMPARE(modal::log().size(), size_t(1));
            QCOMPARE(modal::log()[0].text,
                     QString::fromUtf8("Los datos de la empresa tienen cambios sin grabar. ¿Salir sin grabar?"));
            QCOMPARE(modal::log()[0].defaultButton, 1);
        } else {
            // On failure, the texts of the unexpected boxes are shown.
            QVERIFY2(modal::log().empty(), qPrintable(reftest::textos().join('|')));
        }
        if (cerrada) {
            QTRY_VERIFY(w.isNull());
        } else {
            QVERIFY(w->isVisible());
            QCOMPARE(w->DBEdit6->text(), QStringLiteral("4999-0000"));
        }
        // The stored phone changes only when Grabar was pressed; closing with Si discards the
        // edit.
        QCOMPARE(empresa("telefono"), grabar ? QStringLiteral("4999-0000") : QStringLiteral("4444-5555"));
    }

    void salirClosesAndFrees() {
        w = reftest::abrir<TFempresas>();
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        // Salir frees the window after the click has returned, so the check polls.
        QTRY_VERIFY(w.isNull());
    }
};

QTEST_MAIN(EmpresaTest)
#include "empresa_test.moc"
