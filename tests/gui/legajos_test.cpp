/*
 * Drives the member-record window TFlegajos through its own widgets, with keys and clicks, against
 * a local database rebuilt for each test. Leaving the CUIL field runs a lookup. The lookup either
 * fills every control from the matching legajos row, or clears the controls and applies the
 * empresa row's defaults. The save button runs its checks in a fixed order, then asks the CUIL
 * check-digit question, then writes all the columns; delete asks and then clears; the name and
 * locality searches fill from the row chosen in a scripted dialog. modal::setResponder supplies
 * the answer to every question and dialog, reftest::textos() gives what was shown, and the Tlegajo
 * query must end inactive.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "core/modulo_database.h"
#include "data/dates.h"
#include "modal/modal.h"
#include "reference/legajos.h"
#include "reference_support.h"
#include "report/report.h"
#include "support/caption.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "widgets/datebox.h"
#include "widgets/keyfilters.h"
#include "widgets/listcombo.h"
#include "widgets/maskedit.h"
#include "widgets/numberbox.h"

namespace {
// A complete record: every column with a value of its own.
const char* kRegistro =
    "insert into \"legajos\" values ('20123456789','PEREZ JUAN',0,'LC','12345678','1980-05-17','MDP',0,2,1,7,"
    "'COLON 123','4800100','2023-11-30','2020-01-02',1,'juan@mail.ar','0170001','1155554444','130/75','12',"
    "'SARMIENTO 10','LPL','4222333','juan@trabajo.ar')";
// The company's address, locality and phone carry leading or trailing blanks; a new record shows
// them trimmed (SARMIENTO 10, LPL, 4444-5555), which the default-value tests check.
const char* kEmpresa =
    "insert into \"empresa\" values ('30712345674','COOP NORTE','  SARMIENTO 10 ','LPL ',' 4444-5555','c@n.ar')";
// The fields the tab key visits after the CUIL, in order; the member check box and the
// locality code are not among them.
const QStringList kOrdenTab{"nombre",   "tipo_dni",   "nro_dni",     "nacimiento", "domicilio", "telefono",
                            "celular",  "fecha_baja", "motivo_baja", "email",      "cbu",       "convenio",
                            "edificio", "domlab",     "tellab",      "maillab"};
}  // namespace

// The exact text of the Si/No question that a failed CUIL check digit raises on save; tests
// compare whole lists of shown texts against it.
const QString kPreguntaCuil =
    QString::fromUtf8("El CUIL ingresado no es valido (digito verificador). ¿Grabar de todos modos?");

class LegajosTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestApp> app;
    // A QPointer, so it reads null once the window frees itself on close, and cleanup deletes only
    // a window that is still alive.
    QPointer<TFlegajos> w;

    // Reads one column of the record with the given CUIL as text; dates come back day-first, for
    // example 1990-03-02 as 02/03/1990.
    QString col(const QString& cuil, const char* column) {
        return testdb::scalar(app->localDb(),
                              QString("select \"%1\" from \"legajos\" where \"cuil\" = '%2'").arg(column, cuil));
    }
    // Waits for real focus, because the fields react to focus changes (the CUIL lookup runs on
    // leaving). For a QLineEdit the whole text is selected so that Delete empties it before the
    // new text is typed; other widgets get a plain Delete at their cursor.
    void escribir(QWidget* e, const QString& text) {
        e->setFocus();
        QTRY_VERIFY(e->hasFocus());
        if (auto* le = qobject_cast<QLineEdit*>(e)) le->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    // Types a CUIL into the field and leaves it with the tab key (the lookup runs).
    void buscarCuil(const QString& digits) {
        escribir(w->cuil, digits);
        // Tab moves the focus out of the CUIL, which is what starts the lookup.
        QTest::keyClick(w->cuil, Qt::Key_Tab);
    }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        // Every question and message gets the answer 1: No for the Si/No questions and OK for
        // OkCancel. So a save with a doubtful check digit writes nothing unless a test sets
        // another responder.
        modal::setResponder([](const modal::Request&) { return 1; });
    }
    void cleanup() {
        // The window may already have freed itself through Salir, in which case the QPointer is
        // null.
        if (w) delete w.data();
        app.reset();
    }

    void opensWithInitialTextsAndTheFocusOnTheCuil() {
        w = reftest::abrir<TFlegajos>();
        QCOMPARE(w->windowTitle(), QStringLiteral("Legajos"));
        QVERIFY(w->cuil->hasFocus());
        // The CUIL mask shows eleven blanks between its dashes, in the same 2-8-1 grouping as
        // 20-12345678-9.
        QCOMPARE(w->cuil->editText(), QStringLiteral("  -        - "));
        QCOMPARE(w->tipo_dni->text(), QStringLiteral("DNI"));
        QCOMPARE(w->convenio->text(), QStringLiteral("502/07"));
        QCOMPARE(w->categoria->placeholderText(), QStringLiteral("Activo"));
        QCOMPARE(w->categoria->itemIndex(), -1);
        QVERIFY(!w->categoria->isEnabled());
        QVERIFY(w->Button6->isHidden());
        QVERIFY(w->fecha_inicio->isHidden());
        QVERIFY(w->nroafiliado->isHidden());
        // Hidden, yet it starts at 1.
        QCOMPARE(w->nroafiliado->value(), db::Decimal::fromInt(1));
        // Tab order of the focusable controls.
        const QStringList& order = kOrdenTab;
        testdb::exec(app->localDb(), kEmpresa);
        QStringList seen;
        QTest::keyClick(w->cuil, Qt::Key_Tab);  // a new record: the focus goes to the name
        // Records the name of each focused field, then tabs on; after the last field the chain
        // wraps back to the CUIL, which is checked below.
        for (int i = 0; i < order.size(); ++i) {
            seen << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(seen, order);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->cuil));
    }

    void everyControlWithItsLabelAndLimits() {
        w = reftest::abrir<TFlegajos>();
        // Each entry names a control, the label text it must show, and further per-control
        // settings that reftest::comprobarControles checks; loclab's label text is empty.
        reftest::comprobarControles(w, {
                                           {w->cuil, "C.U.I.L", 13, false, false},
                                           {w->nroafiliado, "Nro.de Legajo", -1, false, true},
                                           {w->nombre, "Nombre y Apellido", 40, false, false},
                                           {w->tipo_dni, "Tipo y Nro.DNI", 3, false, false},
                                           {w->nro_dni, "Tipo y Nro.DNI", 10, false, false},
                                           {w->nacimiento, "Fecha Nacimiento", -1, false, false},
                                           {w->localidad, "Localidad", 3, true, false},
                                           {w->domicilio, "Domicilio Part.", 30, false, false},
                                           {w->telefono, "Telefono", 20, false, false},
                                           {w->categoria, "Categoria", -1, false, false},
                                           {w->celular, "Telefono Celular", 20, false, false},
                                           {w->fecha_baja, "Fecha Baja", -1, false, false},
                                           {w->motivo_baja, "Motivo Baja", -1, false, false},
                                           {w->email, "E-Mail", 61, false, false},
                                           {w->cbu, "CBU", 30, false, false},
                                           {w->fecha_inicio, "Fecha inicial Reg.Af.", -1, false, true},
                                           {w->edificio, "Edificio", 20, false, false},
                                           {w->convenio, "Convenio Colectivo de Trabajo Nro.", 30, false, false},
                                           {w->domlab, "Domicilio Laboral", 30, false, false},
                                           {w->tellab, "Telefono Laboral", 20, false, false},
                                           {w->loclab, "", 3, true, true},
                                           {w->maillab, "E-Mail Laboral", 61, false, false},
                                       });
        QCOMPARE(w->afiliado->text(), QStringLiteral("Es Afiliado al Sindicato"));
        QCOMPARE(w->afiliado->layoutDirection(), Qt::RightToLeft);
        // The member check box, the locality code and the read-only locality name are all off the
        // tab chain; the box and the code are reached with Alt+A and Alt+L instead, as the
        // keyboard test shows.
        QVERIFY(!(w->afiliado->focusPolicy() & Qt::TabFocus));
        QVERIFY(!(w->localidad->focusPolicy() & Qt::TabFocus));
        QVERIFY(w->Edit11->isReadOnly() && !(w->Edit11->focusPolicy() & Qt::TabFocus));
        const QStringList categorias{"Activo", "Prejubilado", "Jubilado", "Cesante", "No Afiliado"};
        const QStringList motivos{"Renuncia Laboral", "Despido", "Fallecimiento", "Fin Contrato", ""};
        // Item i in each box is the number stored in its column: category 2 is Jubilado and reason
        // 1 is Despido. The empty fifth reason is the exception and is saved as -1.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(w->categoria->itemText(i), categorias[i]);
            QCOMPARE(w->motivo_baja->itemText(i), motivos[i]);
        }
        QCOMPARE(w->categoria->count(), 5);
        QCOMPARE(w->motivo_baja->count(), 5);
        // The buttons, left to right; none is reached by the tab key.
        QStringList captions;
        int left = -1;
        // Button6 is hidden, so it must still carry its caption and stay off the tab chain, but it
        // is skipped in the left-to-right position check.
        for (QPushButton* b : {w->Button3, w->Button4, w->Button5, w->Button6, w->Button1, w->Button2}) {
            captions << captionVisible(b);
            QVERIFY(!(b->focusPolicy() & Qt::TabFocus));
            if (b->isHidden()) continue;
            QVERIFY(b->x() > left);
            left = b->x();
        }
        QCOMPARE(captions, (QStringList{"Nuevo Legajo", "Grabar Legajo", "Borrar Legajo", "Imprimir Legajo",
                                        "Buscar Legajo", "Salir"}));
    }

    void existingCuilFillsEveryControl() {
        // kRegistro's values, in order: CUIL, name, company 0, document type LC and number, birth
        // date, locality MDP, destination 0, category 2, member flag 1, member number 7, home
        // address and phone, leave date, start date, reason 1, then e-mail, CBU, cell phone,
        // agreement, building, and the workplace's address, locality, phone and e-mail.
        testdb::exec(app->localDb(), kRegistro);
        w = reftest::abrir<TFlegajos>();
        buscarCuil("20123456789");
        // The stored eleven digits show through the mask as 20-12345678-9.
        QCOMPARE(w->cuil->editText(), QStringLiteral("20-12345678-9"));
        QCOMPARE(w->nombre->text(), QStringLiteral("PEREZ JUAN"));
        QVERIFY(w->afiliado->isChecked());
        QCOMPARE(w->nroafiliado->value(), db::Decimal::fromInt(7));
        QCOMPARE(w->tipo_dni->text(), QStringLiteral("LC"));
        QCOMPARE(w->nro_dni->text(), QStringLiteral("12345678"));
        QCOMPARE(w->nacimiento->date(), QDate(1980, 5, 17));
        QCOMPARE(w->localidad->text(), QStringLiteral("MDP"));
        // The locality name is not a legajos column: it comes from looking up MDP among the
        // localities, during the same lookup.
        QCOMPARE(w->Edit11->text(), QStringLiteral("MAR DEL PLATA"));
        QCOMPARE(w->domicilio->text(), QStringLiteral("COLON 123"));
        QCOMPARE(w->telefono->text(), QStringLiteral("4800100"));
        QCOMPARE(w->categoria->currentText(), QStringLiteral("Jubilado"));
        QCOMPARE(w->fecha_baja->date(), QDate(2023, 11, 30));
        QCOMPARE(w->fecha_inicio->date(), QDate(2020, 1, 2));
        QCOMPARE(w->motivo_baja->currentText(), QStringLiteral("Despido"));
        QCOMPARE(w->email->text(), QStringLiteral("juan@mail.ar"));
        QCOMPARE(w->cbu->text(), QStringLiteral("0170001"));
        QCOMPARE(w->celular->text(), QStringLiteral("1155554444"));
        QCOMPARE(w->convenio->text(), QStringLiteral("130/75"));
        QCOMPARE(w->edificio->text(), QStringLiteral("12"));
        QCOMPARE(w->domlab->text(), QStringLiteral("SARMIENTO 10"));
        QCOMPARE(w->loclab->text(), QStringLiteral("LPL"));
        QCOMPARE(w->tellab->text(), QStringLiteral("4222333"));
        QCOMPARE(w->maillab->text(), QStringLiteral("juan@trabajo.ar"));
        QVERIFY(w->nombre->hasFocus());  // the tab went on; the lookup did not move the focus
        // The lookup's query is closed again once the controls are filled, and no message was
        // shown.
        QVERIFY(!w->Tlegajo.active());
        QVERIFY(reftest::textos().isEmpty());
    }

    void storedEmptiesAndNoneShowAsTheFormSays() {
        // The first row holds empty texts, 1899-12-30 dates, category -1 and reason 4. The second
        // row sets only five columns, with nulls in both list columns and a locality code that
        // matches no locality.
        testdb::exec(app->localDb(),
                     "insert into \"legajos\" values ('20111111112','SIN DATOS',0,'','1','1899-12-30','',0,-1,0,1,"
                     "'','',null,null,4,'','','','','','','','','');"
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"categoria\",\"motivo_baja\",\"localidad\") "
                     "values ('20222222223','NULOS',null,null,'ZZZ')");
        w = reftest::abrir<TFlegajos>();
        buscarCuil("20111111112");
        QCOMPARE(w->tipo_dni->text(), QStringLiteral("DNI"));  // empty type shows DNI
        QCOMPARE(w->convenio->text(), QString());              // empty agreement stays empty
        // 1899-12-30 counts as no date: the box is empty and shows its bare mask.
        QVERIFY(w->nacimiento->isEmptyDate());
        QCOMPARE(w->nacimiento->displayText(), QStringLiteral("  /  /    "));
        QVERIFY(w->fecha_baja->isEmptyDate());
        // Category -1 selects nothing; reason 4 selects the fifth item, whose text is empty.
        QCOMPARE(w->categoria->itemIndex(), -1);
        QCOMPARE(w->categoria->currentText(), QString());
        QCOMPARE(w->motivo_baja->itemIndex(), 4);
        QCOMPARE(w->motivo_baja->currentText(), QString());
        QVERIFY(reftest::textos().isEmpty());  // no locality code: no check
        // Null list columns read as 0 and show the first item; an unknown locality is told.
        buscarCuil("20222222223");
        QCOMPARE(w->categoria->currentText(), QStringLiteral("Activo"));
        QCOMPARE(w->motivo_baja->currentText(), QStringLiteral("Renuncia Laboral"));
        QCOMPARE(w->nombre->text(), QStringLiteral("NULOS"));
        QCOMPARE(w->Edit11->text(), QString());
        // With an unknown code, the name stays empty, the message is shown and the focus goes to
        // the locality field.
        QCOMPARE(reftest::textos(), QStringList{"No existe ese Codigo de Localidad.Vuelva a Intentarlo"});
        QVERIFY(w->localidad->hasFocus());
    }

    void newCuilClearsAndAppliesTheCompanyDefaults() {
        testdb::exec(app->localDb(), kEmpresa);
        testdb::exec(app->localDb(), kRegistro);
        w = reftest::abrir<TFlegajos>();
        buscarCuil("20123456789");
        QVERIFY(w->afiliado->isChecked());
        // Typed into the record looked up first, to show that the next lookup discards it.
        escribir(w->email, "tipeado@antes");
        // An unknown CUIL: every control is cleared, then the company row supplies the locality,
        // the workplace locality, the address and the phone, trimmed of their blanks.
        buscarCuil("27999999990");
        QCOMPARE(w->cuil->editText(), QStringLiteral("27-99999999-0"));
        QCOMPARE(w->nombre->text(), QString());
        QCOMPARE(w->email->text(), QString());
        QVERIFY(!w->afiliado->isChecked());
        // Cleared to an empty value, not the 1 the window opens with.
        QCOMPARE(w->nroafiliado->value(), db::Decimal());
        QVERIFY(w->nacimiento->isEmptyDate());
        QVERIFY(w->fecha_inicio->isEmptyDate());
        QCOMPARE(w->categoria->itemIndex(), 0);  // "Activo", as the box shows before the lookup
        QCOMPARE(w->categoria->currentText(), QStringLiteral("Activo"));
        // Unlike the category box, the reason box selects nothing for a new record.
        QCOMPARE(w->motivo_baja->itemIndex(), -1);
        QCOMPARE(w->tipo_dni->text(), QStringLiteral("DNI"));
        QCOMPARE(w->convenio->text(), QStringLiteral("502/07"));
        QCOMPARE(w->localidad->text(), QStringLiteral("LPL"));
        QCOMPARE(w->loclab->text(), QStringLiteral("LPL"));
        QCOMPARE(w->domlab->text(), QStringLiteral("SARMIENTO 10"));
        QCOMPARE(w->tellab->text(), QStringLiteral("4444-5555"));
        // LPL from the company row is looked up too, so its name appears.
        QCOMPARE(w->Edit11->text(), QStringLiteral("LA PLATA"));
        QVERIFY(w->nombre->hasFocus());
        QVERIFY(reftest::textos().isEmpty());
        QVERIFY(!w->Tlegajo.active());
    }

    void untouchedCuilLooksUpElevenBlanks() {
        testdb::exec(app->localDb(), kEmpresa);
        w = reftest::abrir<TFlegajos>();
        // Clicking another field leaves the CUIL untouched. The lookup still runs on its blank
        // text and treats it as a new record, and the focus ends on the name rather than on the
        // clicked field.
        QTest::mouseClick(w->domicilio, Qt::LeftButton);
        QCOMPARE(w->cuil->editText(), QStringLiteral("  -        - "));
        QCOMPARE(w->domlab->text(), QStringLiteral("SARMIENTO 10"));
        QVERIFY(w->nombre->hasFocus());
    }

    void noCompanyRowLeavesTheWorkplaceEmpty() {
        w = reftest::abrir<TFlegajos>();
        // Without an empresa row, a new record gets no defaults apart from the DNI type, and no
        // locality check runs on the empty code.
        buscarCuil("20555555556");
        QCOMPARE(w->localidad->text(), QString());
        QCOMPARE(w->loclab->text(), QString());
        QCOMPARE(w->domlab->text(), QString());
        QCOMPARE(w->tellab->text(), QString());
        QCOMPARE(w->tipo_dni->text(), QStringLiteral("DNI"));
        QVERIFY(w->nombre->hasFocus());
        QVERIFY(reftest::textos().isEmpty());
    }

    void savingANewRecordWritesTheTwentyFiveValues() {
        testdb::exec(app->localDb(), kEmpresa);
        w = reftest::abrir<TFlegajos>();
        buscarCuil("20333333334");
        // Typed straight in, because the lookup left the focus in the name. The outer blanks are
        // trimmed when stored, unlike those of the address below.
        QTest::keyClicks(w->nombre, "  GOMEZ ANA  ");
        escribir(w->nro_dni, "30111222");
        // Typed as digits only; the date box's mask supplies the separators, giving 2 March 1990.
        escribir(w->nacimiento, "02031990");
        escribir(w->domicilio, " MITRE 5 ");
        escribir(w->telefono, "4111222");
        escribir(w->cbu, "0123");
        escribir(w->maillab, "ana@coop");
        QTest::mouseClick(w->afiliado, Qt::LeftButton);
        // Index 2, Fallecimiento, is stored as 2.
        w->motivo_baja->setItemIndex(2);
        QTest::mouseClick(w->Button4, Qt::LeftButton);
        QCOMPARE(reftest::textos(), QStringList{"La Grabacion fue exitosa!!!"});
        const QString k = "20333333334";
        QCOMPARE(col(k, "nombre"), QStringLiteral("GOMEZ ANA"));
        // Columns with no control are written as 0. nro_afiliado is written as 1 both here, where
        // the box was empty, and for the stored record below, whose row held 7.
        QCOMPARE(col(k, "empresa"), QStringLiteral("0"));
        QCOMPARE(col(k, "tipo_dni"), QStringLiteral("DNI"));
        QCOMPARE(col(k, "nro_dni"), QStringLiteral("30111222"));
        QCOMPARE(col(k, "nacimiento"), QStringLiteral("02/03/1990"));
        QCOMPARE(col(k, "localidad"), QStringLiteral("LPL"));
        QCOMPARE(col(k, "destino"), QStringLiteral("0"));
        QCOMPARE(col(k, "categoria"), QStringLiteral("0"));  // "Activo"
        QCOMPARE(col(k, "afiliado"), QStringLiteral("1"));
        QCOMPARE(col(k, "nro_afiliado"), QStringLiteral("1"));
        QCOMPARE(col(k, "domicilio"), QStringLiteral(" MITRE 5 "));  // as typed
        QCOMPARE(col(k, "telefono"), QStringLiteral("4111222"));
        QCOMPARE(col(k, "fecha_baja"), QStringLiteral("30/12/1899"));  // empty box: day zero, not null
        QCOMPARE(col(k, "fecha_inicio"), QStringLiteral("30/12/1899"));
        QCOMPARE(col(k, "motivo_baja"), QStringLiteral("2"));
        QCOMPARE(col(k, "cbu"), QStringLiteral("0123"));
        QCOMPARE(col(k, "convenio"), QStringLiteral("502/07"));
        QCOMPARE(col(k, "domicilio_laboral"), QStringLiteral("SARMIENTO 10"));
        QCOMPARE(col(k, "localidad_laboral"), QStringLiteral("LPL"));
        QCOMPARE(col(k, "telefono_laboral"), QStringLiteral("4444-5555"));
        QCOMPARE(col(k, "mail_laboral"), QStringLiteral("ana@coop"));
        // No row in the table holds a null leave date.
        QCOMPARE(testdb::count(app->localDb(), "legajos", "\"fecha_baja\" is null"), 0);
        QCOMPARE(w->nombre->text(), QStringLiteral("  GOMEZ ANA  "));  // the record stays on screen
        QVERIFY(!w->Tlegajo.active());
    }

    void savingAnExistingRecordReplacesEveryColumn() {
        testdb::exec(app->localDb(), kRegistro);
        w = reftest::abrir<TFlegajos>();
        // The stored CUIL fails its check digit: the question is answered "Si" and it is kept.
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 1; });
        buscarCuil("20123456789");
        escribir(w->nombre, "   ");       // blanks pass the check and are stored empty
        w->motivo_baja->setItemIndex(4);  // the empty fifth reason: not left
        // An emptied date box is stored as 1899-12-30, replacing the stored 2023-11-30.
        escribir(w->fecha_baja, "");
        QTest::mouseClick(w->Button4, Qt::LeftButton);
        // The question comes first and then the success message; answering Si lets the save go on.
        QCOMPARE(reftest::textos(), (QStringList{kPreguntaCuil, "La Grabacion fue exitosa!!!"}));
        const QString k = "20123456789";
        // Still one row: the save replaced the record with the same CUIL instead of adding
        // another.
        QCOMPARE(testdb::count(app->localDb(), "legajos"), 1);
        QCOMPARE(col(k, "nombre"), QString());
        QCOMPARE(col(k, "nro_afiliado"), QStringLiteral("1"));
        QCOMPARE(col(k, "categoria"), QStringLiteral("2"));
        // The empty fifth reason is stored as -1, not as its index 4.
        QCOMPARE(col(k, "motivo_baja"), QStringLiteral("-1"));
        QCOMPARE(col(k, "fecha_baja"), QStringLiteral("30/12/1899"));
        // Columns that were not edited keep their stored values: the start date, the agreement and
        // category 2.
        QCOMPARE(col(k, "fecha_inicio"), QStringLiteral("02/01/2020"));
        QCOMPARE(col(k, "convenio"), QStringLiteral("130/75"));
    }

    // A complete CUIL whose check digit fails is questioned after the save's own checks and
    // before anything is written; "No" (the default) saves nothing and returns to the CUIL.
    void checkDigitIsQuestionedOnSave_data() {
        QTest::addColumn<QString>("cuil");
        QTest::addColumn<int>("respuesta");  // to the question, when there is one: 0 "Si", 1 "No"
        QTest::addColumn<bool>("pregunta");
        QTest::addColumn<bool>("grabado");
        // With the usual CUIL weights 5,4,3,2,7,6,5,4,3,2 over the first ten digits, 2012345678
        // sums to 148; 148 mod 11 is 5, and 11 minus 5 gives 6, the last digit here. For
        // 2300000000 the sum is 22 and the remainder 0, so 11 becomes 0. For 2000000001 the sum is
        // 12 and the remainder 1, giving 10, which no single digit can match.
        QTest::newRow("valid") << "20123456786" << 1 << false << true;
        QTest::newRow("valid, eleven gives zero") << "23000000000" << 1 << false << true;
        QTest::newRow("wrong digit, No") << "20123456789" << 1 << true << false;
        QTest::newRow("wrong digit, Si") << "20123456789" << 0 << true << true;
        QTest::newRow("ten: no digit is valid, No") << "20000000010" << 1 << true << false;
        QTest::newRow("ten: no digit is valid, Si") << "20000000010" << 0 << true << true;
    }
    void checkDigitIsQuestionedOnSave() {
        QFETCH(QString, cuil);
        QFETCH(int, respuesta);
        QFETCH(bool, pregunta);
        QFETCH(bool, grabado);
        w = reftest::abrir<TFlegajos>();
        QList<modal::Request> preguntas;
        // Records only the Si/No questions and answers them from the data row; every other
        // request, the success message included, gets 1.
        modal::setResponder([&](const modal::Request& r) {
            if (r.kind != modal::Kind::Choice) return 1;
            preguntas << r;
            return respuesta;
        });
        buscarCuil(cuil);
        QTest::keyClicks(w->nombre, "GOMEZ ANA");
        escribir(w->nro_dni, "30111222");
        QTest::mouseClick(w->Button4, Qt::LeftButton);
        // Exactly one question when the digit fails and none when it passes; whether a row is
        // written depends on the answer.
        QCOMPARE(preguntas.size(), pregunta ? 1 : 0);
        if (pregunta) {
            QCOMPARE(preguntas[0].text, kPreguntaCuil);
            QCOMPARE(preguntas[0].buttons, (QStringList{"Si", "No"}));
            // Button 1, No, is the default.
            QCOMPARE(preguntas[0].defaultButton, 1);
        }
        QCOMPARE(testdb::count(app->localDb(), "legajos"), grabado ? 1 : 0);
        if (grabado) {
            QCOMPARE(col(cuil, "nombre"), QStringLiteral("GOMEZ ANA"));
            QCOMPARE(reftest::textos().last(), QStringLiteral("La Grabacion fue exitosa!!!"));
        } else {
            // On No, the question is the only text shown, the focus returns to the CUIL (awaited
            // with QTRY), and the typed name stays.
            QCOMPARE(reftest::textos(), QStringList{kPreguntaCuil});
            QTRY_VERIFY(w->cuil->hasFocus());
            QCOMPARE(w->nombre->text(), QStringLiteral("GOMEZ ANA"));  // the record stays on screen
        }
        QVERIFY(!w->Tlegajo.active());
    }

    // The question comes only once the save's own checks pass.
    void checkDigitComesAfterTheRequiredFields() {
        w = reftest::abrir<TFlegajos>();
        // The check digit is wrong, but the document number is missing: that message comes alone,
        // with no question.
        buscarCuil("20123456789");
        QTest::keyClicks(w->nombre, "X");
        QTest::mouseClick(w->Button4, Qt::LeftButton);
        QCOMPARE(reftest::textos(), QStringList{"Debe ingresar el Nro.de documento."});
    }

    void saveChecksInOrder() {
        w = reftest::abrir<TFlegajos>();
        // Clears every field, so the CUIL holds only its mask when the save button is clicked.
        w->limpiarcampos();
        QTest::mouseClick(w->Button4, Qt::LeftButton);  // leaving the empty CUIL looks it up first
        // An empty CUIL is refused first, and the focus is put back on it.
        QCOMPARE(reftest::textos(), QStringList{"El numero de CUIL no puede ser nulo."});
        QVERIFY(w->cuil->hasFocus());
        buscarCuil("20444444445");
        // A valid new CUIL with a name but no document: the document check fires although the name
        // is filled, so the document is checked before the name.
        QTest::keyClicks(w->nombre, "X");
        QTest::mouseClick(w->Button4, Qt::LeftButton);
        QCOMPARE(reftest::textos().last(), QStringLiteral("Debe ingresar el Nro.de documento."));
        QVERIFY(w->nro_dni->hasFocus());
        QTest::keyClicks(w->nro_dni, "1");
        // Now there is a document but no name, so the name check fires next.
        escribir(w->nombre, "");
        QTest::mouseClick(w->Button4, Qt::LeftButton);
        QCOMPARE(reftest::textos().last(), QStringLiteral("Debe ingresar el Nombre."));
        QVERIFY(w->nombre->hasFocus());
        // One message per click, three in all, and no row written.
        QCOMPARE(reftest::textos().size(), 3);
        QCOMPARE(testdb::count(app->localDb(), "legajos"), 0);
        QVERIFY(!w->Tlegajo.active());
    }

    void deleteAsksAndClearsWhateverTheAnswer() {
        testdb::exec(app->localDb(), kRegistro);
        w = reftest::abrir<TFlegajos>();
        buscarCuil("20123456789");
        QList<modal::Request> preguntas;
        int respuesta = 0;  // Cancel first
        modal::setResponder([&](const modal::Request& r) {
            preguntas << r;
            return respuesta;
        });
        // Cancel still clears the form and puts the focus on the CUIL; the record stays in the
        // table.
        QTest::mouseClick(w->Button5, Qt::LeftButton);
        QCOMPARE(preguntas.size(), 1);
        QCOMPARE(preguntas[0].kind, modal::Kind::OkCancel);
        // The caption ends with a blank, and the text carries the masked CUIL.
        QCOMPARE(preguntas[0].caption, QStringLiteral("Borrar Legajo "));
        QCOMPARE(preguntas[0].text, QStringLiteral("Borra el CUIL Nro.20-12345678-9"));
        QCOMPARE(testdb::count(app->localDb(), "legajos"), 1);
        QCOMPARE(w->nombre->text(), QString());  // cleared after Cancel too
        QCOMPARE(w->cuil->editText(), QStringLiteral("  -        - "));
        QVERIFY(w->cuil->hasFocus());
        QVERIFY(!w->Tlegajo.active());

        respuesta = 1;
        // Setting the text and calling the handler directly skips the lookup that leaving the
        // field would run.
        w->cuil->setEditText("20-12345678-9");
        w->Button5Click();
        QCOMPARE(testdb::count(app->localDb(), "legajos"), 0);
        QCOMPARE(preguntas.size(), 2);
        // OK for a CUIL without a record deletes nothing and says nothing more.
        w->cuil->setEditText("20-00000000-1");
        w->Button5Click();
        // The question is still asked for a CUIL with no row; with OK, nothing is deleted and no
        // further message follows.
        QCOMPARE(preguntas.size(), 3);
        QCOMPARE(preguntas[2].text, QStringLiteral("Borra el CUIL Nro.20-00000000-1"));
        QVERIFY(!w->Tlegajo.active());
    }

    void searchByNameLoadsTheChosenRecord() {
        testdb::exec(app->localDb(), kRegistro);
        w = reftest::abrir<TFlegajos>();
        // The scripted search dialog types perez and selects a row; the chosen record loads as a
        // lookup would load it, locality name included.
        reftest::Buscador user{"perez", reftest::seleccionar};
        modal::setResponder(user.responder());
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QCOMPARE(user.captions, QStringList{"Buscando Legajos"});
        QCOMPARE(w->cuil->editText(), QStringLiteral("20-12345678-9"));
        QCOMPARE(w->nombre->text(), QStringLiteral("PEREZ JUAN"));
        QCOMPARE(w->Edit11->text(), QStringLiteral("MAR DEL PLATA"));
        // Leaving the dialog without a choice changes nothing.
        reftest::Buscador otro{"", reftest::salir};
        modal::setResponder(otro.responder());
        w->Button1Click();
        QCOMPARE(w->nombre->text(), QStringLiteral("PEREZ JUAN"));
    }

    void localitySearchFillsCodeAndName() {
        w = reftest::abrir<TFlegajos>();
        reftest::Buscador user{"azu", reftest::seleccionar};
        modal::setResponder(user.responder());
        // A double click on the locality field opens its search; the chosen row fills both the
        // code and the name.
        QTest::mouseDClick(w->localidad, Qt::LeftButton);
        QCOMPARE(w->localidad->text(), QStringLiteral("AZU"));
        QCOMPARE(w->Edit11->text(), QStringLiteral("AZUL"));
    }

    // The keyboard opens the same search as the double click (the field is read-only and
    // skipped by Tab, but a click or assistive technology focuses it), and the row chosen
    // fills the code and the name the same way; other keys open nothing.
    void localitySearchOpensFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        // Only F2 and Alt+Down open the search; plain Down, Space and F3 leave the field empty and
        // focused.
        QTest::newRow("F2") << int(Qt::Key_F2) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
        QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
        QTest::newRow("F3") << int(Qt::Key_F3) << int(Qt::NoModifier) << false;
    }
    void localitySearchOpensFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        w = reftest::abrir<TFlegajos>();
        QCOMPARE(w->localidad->accessibleDescription(),
                 QStringLiteral("Doble clic, F2 o Alt+Abajo: buscar; Alt+L: ir al campo"));
        buscarCuil("20444444445");  // a new record: the focus may leave the CUIL
        reftest::Buscador user{"azu", reftest::seleccionar};
        modal::setResponder(user.responder());
        // Focused directly, because the tab key skips this field.
        w->localidad->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(w->localidad->hasFocus());
        // Cleared so that reftest::cuantosDialogos counts only the dialogs this key opens.
        modal::clearLog();
        QTest::keyClick(w->localidad, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (!opens) {
            QCOMPARE(reftest::cuantosDialogos(), 0);
            QVERIFY(w->localidad->text().isEmpty());
            QVERIFY(w->Edit11->text().isEmpty());
            QVERIFY(w->localidad->hasFocus());
            return;
        }
        QCOMPARE(reftest::cuantosDialogos(), 1);
        QCOMPARE(user.captions, QStringList{"Busqueda en localidades"});
        const QStringList porTeclado{w->localidad->text(), w->Edit11->text()};
        QCOMPARE(porTeclado, (QStringList{"AZU", "AZUL"}));

        // Cleared again, so the double click must fill both fields itself, and its result must
        // match the keyboard's.
        w->localidad->clear();
        w->Edit11->clear();
        QTest::mouseDClick(w->localidad, Qt::LeftButton);
        QCOMPARE(user.captions.size(), 2);
        QCOMPARE((QStringList{w->localidad->text(), w->Edit11->text()}), porTeclado);
    }

    // A new member with a locality, from the keyboard alone: the two fields the tab key skips
    // are reached with their own keys, the check box is marked with Space, the locality is
    // chosen in its search and the record is saved with the save button's keys. The tab key
    // still visits the same fields afterwards.
    void newMemberWithLocalityFromTheKeyboardAlone() {
        testdb::exec(app->localDb(), kEmpresa);  // a new record starts in the company's locality
        w = reftest::abrir<TFlegajos>();
        QVERIFY(w->cuil->hasFocus());
        // Every key goes where the focus is, as the user's does.
        auto teclas = [](QKeyCombination k) {
            QTRY_VERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), k.key(), k.keyboardModifiers());
        };
        auto escribirAqui = [](const char* texto) { QTest::keyClicks(QApplication::focusWidget(), texto); };
        escribirAqui("20333333334");
        // Leaving the new CUIL runs the lookup, which fills in the company's locality LPL and
        // moves the focus to the name.
        teclas(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->nombre));
        QCOMPARE(w->localidad->text(), QStringLiteral("LPL"));
        escribirAqui("GOMEZ ANA");
        teclas(Qt::Key_Tab);
        // Two tabs: from the name to the document type, then from the type to the number.
        teclas(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->nro_dni));
        escribirAqui("30111222");

        // Alt+A reaches the member box that Tab skips.
        teclas(Qt::ALT | Qt::Key_A);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->afiliado));
        QVERIFY(!w->afiliado->isChecked());  // reaching it does not mark it
        teclas(Qt::Key_Space);
        QVERIFY(w->afiliado->isChecked());
        teclas(Qt::Key_Tab);  // on to the field beside it on screen, not back to the first
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->nombre));

        // Alt+L reaches the locality field, which is also outside the tab chain.
        teclas(Qt::ALT | Qt::Key_L);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->localidad));
        reftest::Buscador user{"azu", reftest::elegirConTeclado};
        modal::setResponder(user.responder());
        // F2 opens the search, the scripted dialog picks its row with the keyboard, and the focus
        // comes back to the locality field.
        teclas(Qt::Key_F2);
        QCOMPARE(user.captions, QStringList{"Busqueda en localidades"});
        QCOMPARE(w->localidad->text(), QStringLiteral("AZU"));
        QCOMPARE(w->Edit11->text(), QStringLiteral("AZUL"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->localidad));
        // From the locality, Tab continues to the home address.
        teclas(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->domicilio));

        // Alt+G presses the save button.
        teclas(Qt::ALT | Qt::Key_G);
        QCOMPARE(reftest::textos(), QStringList{"La Grabacion fue exitosa!!!"});
        const QString k = "20333333334";
        QCOMPARE(testdb::count(app->localDb(), "legajos"), 1);
        QCOMPARE(col(k, "afiliado"), QStringLiteral("1"));
        QCOMPARE(col(k, "localidad"), QStringLiteral("AZU"));
        QCOMPARE(col(k, "localidad_laboral"), QStringLiteral("LPL"));  // the workplace's stays
        QCOMPARE(col(k, "nombre"), QStringLiteral("GOMEZ ANA"));
        QCOMPARE(col(k, "nro_dni"), QStringLiteral("30111222"));
        QVERIFY(!w->Tlegajo.active());

        // The Alt jumps leave the tab chain unchanged: the CUIL, then the same sixteen fields.
        QCOMPARE(reftest::ordenTab(w->cuil), QStringList{"cuil"} + kOrdenTab);
    }

    void numericFieldsTakeOnlyDigits() {
        w = reftest::abrir<TFlegajos>();
        buscarCuil("20444444445");
        // The seven digit-only fields, each starting at 1 with the cursor at the end.
        for (QLineEdit* e : {w->nro_dni, w->telefono, w->cbu, w->celular, w->edificio, w->convenio, w->tellab}) {
            e->setText(QStringLiteral("1"));
            e->setFocus();
            QTRY_VERIFY(e->hasFocus());
            e->end(false);
            const int before = widgets::beepCount();
            // Of the five keys, the slash, dash, space and letter a are each refused with a beep;
            // only 2 is kept, giving 12 and four beeps.
            QTest::keyClicks(e, "/- a2");
            QCOMPARE(e->text(), QStringLiteral("12"));
            QCOMPARE(widgets::beepCount() - before, 4);
        }
    }

    // The union keeps the document number in a 32-bit column: what it cannot hold is refused
    // where it is typed or pasted, and a stored record that holds more is not saved as it is.
    void documentNumberTakesOnlyWhatTheUnionHolds() {
        w = reftest::abrir<TFlegajos>();
        buscarCuil("20444444445");
        struct Caso {
            const char* tecleado;
            const char* queda;
            int pitidos;
        };
        // 2147483647 is the largest 32-bit signed value. A tenth digit that would pass it is
        // refused with one beep, so 2147483648 keeps 214748364 and 9999999999 keeps nine nines.
        // 12a.3 loses the letter and the dot, with two beeps.
        const Caso casos[] = {
            {"2147483647", "2147483647", 0},
            {"2147483648", "214748364", 1},
            {"9999999999", "999999999", 1},
            {"30111222", "30111222", 0},
            {"12a.3", "123", 2},
        };
        for (const Caso& c : casos) {
            const int antes = widgets::beepCount();
            escribir(w->nro_dni, QString::fromLatin1(c.tecleado));
            QCOMPARE(w->nro_dni->text(), QString::fromLatin1(c.queda));
            QCOMPARE(widgets::beepCount() - antes, c.pitidos);
        }
        // A paste that is over the limit or holds a non-digit is refused whole, so the field keeps
        // the 123 left by the last typed case.
        for (const char* pegado : {"3000000000", "12-345", "99999999999"}) {
            QApplication::clipboard()->setText(QString::fromLatin1(pegado));
            w->nro_dni->selectAll();
            w->nro_dni->paste();
            QCOMPARE(w->nro_dni->text(), QStringLiteral("123"));
        }
        // The largest allowed value pastes in.
        QApplication::clipboard()->setText(QStringLiteral("2147483647"));
        w->nro_dni->selectAll();
        w->nro_dni->paste();
        QCOMPARE(w->nro_dni->text(), QStringLiteral("2147483647"));

        // A record stored before (or by another program) with a number the union cannot hold.
        for (const char* guardado : {"9999999999", "12.345.678"}) {
            modal::clearLog();
            // setText bypasses the key and paste filter, so only the save's own check stops these
            // values: it names the limit, returns the focus to the document field and writes
            // nothing.
            w->nro_dni->setText(QString::fromLatin1(guardado));
            QTest::keyClicks(w->nombre, "X");
            w->Button4Click();
            QCOMPARE(reftest::textos(), QStringList{"El Nro.de documento debe tener solo digitos y no ser mayor que "
                                                    "2147483647."});
            QTRY_VERIFY(w->nro_dni->hasFocus());
            QCOMPARE(testdb::count(app->localDb(), "legajos", "\"cuil\" = '20444444445'"), 0);
        }
    }

    void pastedQuotesAreStoredAsText() {
        w = reftest::abrir<TFlegajos>();
        buscarCuil("20666666667");
        // The clipboard text holds a quote, a semicolon and a second statement. Whatever the
        // telephone field keeps from the paste must reach the column unchanged, and the name must
        // keep its apostrophe.
        QApplication::clipboard()->setText(QStringLiteral("1'); delete from \"legajos\"; --"));
        w->telefono->setFocus();
        QTRY_VERIFY(w->telefono->hasFocus());
        w->telefono->paste();
        w->nro_dni->setText(QStringLiteral("1234"));
        w->nombre->setText(QStringLiteral("O'BRIEN"));
        w->Button4Click();
        QCOMPARE(reftest::textos(), QStringList{"La Grabacion fue exitosa!!!"});
        QCOMPARE(col("20666666667", "telefono"), w->telefono->text());
        QCOMPARE(col("20666666667", "nro_dni"), QStringLiteral("1234"));
        QCOMPARE(col("20666666667", "nombre"), QStringLiteral("O'BRIEN"));
    }

    void newRecordButtonClearsAndDatesTheStart() {
        testdb::exec(app->localDb(), kRegistro);
        w = reftest::abrir<TFlegajos>();
        buscarCuil("20123456789");
        // Nuevo Legajo clears the record and the CUIL, sets the start date to today and leaves the
        // workplace locality as it was.
        QTest::mouseClick(w->Button3, Qt::LeftButton);
        QCOMPARE(w->nombre->text(), QString());
        QCOMPARE(w->cuil->editText(), QStringLiteral("  -        - "));
        QCOMPARE(w->fecha_inicio->date(), QDate::currentDate());
        QCOMPARE(w->loclab->text(), QStringLiteral("LPL"));  // not cleared
        QVERIFY(w->cuil->hasFocus());
    }

    void hiddenPrintButtonShowsTheRecordPreview() {
        testdb::exec(app->localDb(), kRegistro);
        report::setTemplateFolder(testdb::sourceDir() + "/reports");
        w = reftest::abrir<TFlegajos>();
        buscarCuil("20123456789");
        QStringList previews;
        modal::setResponder([&](const modal::Request& r) {
            if (r.kind == modal::Kind::Dialog) previews << r.caption;
            return 0;
        });
        // Button6 is hidden, so its handler is called directly. The responder collects each
        // dialog's caption, which is how the preview shows up as Impresion Legajo, and answers 0.
        w->Button6Click();
        report::setTemplateFolder(QString());
        QCOMPARE(previews, QStringList{"Impresion Legajo"});
        QVERIFY2(reftest::textos().isEmpty(), qPrintable(reftest::textos().join('|')));
    }

    // The category box cannot be changed: a new record shows "Activo" and, once saved, shows it
    // again when it is looked up in a fresh window.
    void newRecordKeepsItsCategoryAfterSavingAndReopening() {
        w = reftest::abrir<TFlegajos>();
        QCOMPARE(w->categoria->placeholderText(), QStringLiteral("Activo"));
        buscarCuil("20333333334");
        QCOMPARE(w->categoria->currentText(), QStringLiteral("Activo"));
        QTest::keyClicks(w->nombre, "GOMEZ ANA");
        escribir(w->nro_dni, "30111222");
        QTest::mouseClick(w->Button4, Qt::LeftButton);
        QCOMPARE(reftest::textos(), QStringList{"La Grabacion fue exitosa!!!"});
        // Deleting the window and opening a new one shows that the category comes from the stored
        // row, not from the screen.
        delete w.data();
        w = reftest::abrir<TFlegajos>();
        buscarCuil("20333333334");
        QCOMPARE(w->nombre->text(), QStringLiteral("GOMEZ ANA"));
        QCOMPARE(w->categoria->currentText(), QStringLiteral("Activo"));
    }

    // "No" to the check-digit question puts the focus back on the CUIL; leaving it again with
    // the same CUIL looks nothing up, so the name and document typed for the new record stay.
    // Another CUIL is still looked up.
    void leavingTheSameCuilAgainKeepsWhatWasTyped() {
        testdb::exec(app->localDb(), kEmpresa);
        w = reftest::abrir<TFlegajos>();
        // With the weights above, 2033333333 sums to 106; 106 mod 11 is 7, so the valid last digit
        // is 4, not 5.
        buscarCuil("20333333335");  // wrong check digit
        QTest::keyClicks(w->nombre, "GOMEZ ANA");
        escribir(w->nro_dni, "30111222");
        escribir(w->domicilio, "MITRE 5");
        QTest::mouseClick(w->Button4, Qt::LeftButton);  // the responder answers "No"
        QCOMPARE(reftest::textos(), QStringList{kPreguntaCuil});
        QTRY_VERIFY(w->cuil->hasFocus());
        // Tabbing out with the same CUIL looks nothing up, so what was typed stays, and nothing
        // has been saved yet.
        QTest::keyClick(w->cuil, Qt::Key_Tab);
        QCOMPARE(w->nombre->text(), QStringLiteral("GOMEZ ANA"));
        QCOMPARE(w->nro_dni->text(), QStringLiteral("30111222"));
        QCOMPARE(w->domicilio->text(), QStringLiteral("MITRE 5"));
        QCOMPARE(testdb::count(app->localDb(), "legajos"), 0);
        // The same after a save: the record on screen is the one just written.
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 1; });
        QTest::mouseClick(w->Button4, Qt::LeftButton);
        QCOMPARE(testdb::count(app->localDb(), "legajos"), 1);
        escribir(w->email, "ana@coop");
        buscarCuil("20333333335");
        QCOMPARE(w->email->text(), QStringLiteral("ana@coop"));
        // A different CUIL is a different record.
        buscarCuil("20333333334");
        QCOMPARE(w->nombre->text(), QString());
        QCOMPARE(w->email->text(), QString());
    }

    // Alt+L pressed in the CUIL of a new record: the lookup runs, and the focus stays in the
    // locality the user asked for instead of going to the name.
    void altLFromANewCuilReachesTheLocality() {
        testdb::exec(app->localDb(), kEmpresa);
        w = reftest::abrir<TFlegajos>();
        QTest::keyClicks(w->cuil, "20333333334");
        // Alt+L with the CUIL still focused: the lookup runs as the focus leaves, and the focus
        // stays on the locality.
        QTest::keyClick(w->cuil, Qt::Key_L, Qt::AltModifier);
        QCOMPARE(w->localidad->text(), QStringLiteral("LPL"));  // the new record's lookup ran
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->localidad));
    }

    // Closing with unsaved edits asks first; "No" (the default) keeps the window and its fields.
    void closingWithUnsavedEditsAsks_data() {
        QTest::addColumn<bool>("editar");
        QTest::addColumn<bool>("grabar");
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<bool>("pregunta");
        QTest::addColumn<bool>("cerrada");
        // Each row gives whether the e-mail is edited, whether it is saved, the answer to a
        // closing question (0 Si, 1 No), and whether a question and a close are expected.
        QTest::newRow("looked up, untouched") << false << false << 1 << false << true;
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
        testdb::exec(app->localDb(), kRegistro);
        w = reftest::abrir<TFlegajos>();
        modal::setResponder([&](const modal::Request& r) {
            // The stored CUIL fails its check digit, so the save in the last row needs Si to that
            // question. Every other Si/No question gets the row's answer, and any other request
            // gets 1.
            if (r.text == kPreguntaCuil) return 0;  // the stored CUIL is kept
            return r.kind == modal::Kind::Choice ? respuesta : 1;
        });
        buscarCuil("20123456789");
        if (editar) escribir(w->email, "nuevo@mail");
        if (grabar) QTest::mouseClick(w->Button4, Qt::LeftButton);
        // Cleared after the edits and the save, so the log holds only what Salir raises.
        modal::clearLog();
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        if (pregunta) {
            QCOMPARE(modal::log().size(), size_t(1));
            const modal::Request& r = modal::log()[0];
            QCOMPARE(r.kind, modal::Kind::Choice);
            QCOMPARE(r.text, QString::fromUtf8("El legajo tiene cambios sin grabar. ¿Salir sin grabar?"));
            QCOMPARE(r.buttons, (QStringList{"Si", "No"}));
            QCOMPARE(r.defaultButton, 1);
        } else {
            QVERIFY2(modal::log().empty(), qPrintable(reftest::textos().join('|')));
        }
        if (cerrada) {
            // The window frees itself on close through a deferred deletion, so the test waits for
            // the QPointer to turn null.
            QTRY_VERIFY(w.isNull());
        } else {
            QVERIFY(w->isVisible());
            QCOMPARE(w->email->text(), QStringLiteral("nuevo@mail"));
        }
    }

    void salirClosesAndFrees() {
        w = reftest::abrir<TFlegajos>();
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        // Salir with nothing edited closes without asking and frees the window.
        QTRY_VERIFY(w.isNull());
    }
};

QTEST_MAIN(LegajosTest)
#include "legajos_test.moc"
