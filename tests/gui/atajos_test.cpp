// The keys of the windows' buttons: buttons are no tab stops, so each one is pressed from
// the keyboard with Alt and a letter, exactly as a click presses it. The few fields that are
// no tab stops either are reached the same way.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/menu.h"
#include "modal/modal.h"
#include "reference/buscador.h"
#include "reference/conceptos.h"
#include "reference/empresa.h"
#include "reference/legajos.h"
#include "reference/localidad.h"
#include "report/report.h"
#include "reference_support.h"
#include "settlement/liquidacion.h"
#include "settlement/liquidacion_2.h"
#include "settlement/resumen.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "boletas/envboleta.h"
#include "boletas/impboleta.h"
#include "vencimientos/tasas.h"
#include "vencimientos/vencimientos.h"
#include "widgets/atajos.h"
#include "widgets/maskedit.h"

namespace {

struct Tecla {
    const char* boton;  // object name
    Qt::Key letra;      // with Alt
};

// A field the tab key skips, reached with Alt and a letter.
struct Campo {
    const char* campo;  // object name
    Qt::Key letra;      // with Alt
};

struct Ventana {
    const char* nombre;
    std::function<QWidget*()> crear;
    std::vector<Tecla> teclas;
    std::vector<Campo> campos = {};
    const char* desde = nullptr;  // a tab stop whose exit rule lets the focus go where it goes
};

const std::vector<Ventana>& ventanas() {
    static const std::vector<Ventana> v = {
        {"empresa", [] { return new TFempresas; }, {{"Button1", Qt::Key_S}, {"Button2", Qt::Key_G}}},
        {"legajos",
         [] { return new TFlegajos; },
         {{"Button3", Qt::Key_N},
          {"Button4", Qt::Key_G},
          {"Button5", Qt::Key_B},
          {"Button6", Qt::Key_I},
          {"Button1", Qt::Key_U},
          {"Button2", Qt::Key_S}},
         {{"afiliado", Qt::Key_A}, {"localidad", Qt::Key_L}},
         "nombre"},
        {"conceptos",
         [] { return new TFconceptos; },
         {{"buscar", Qt::Key_U},
          {"nuevo", Qt::Key_A},
          {"grabar", Qt::Key_G},
          {"Borrar", Qt::Key_B},
          {"SpeedButton3", Qt::Key_S}}},
        {"localidad",
         [] { return new TFlocalidad; },
         {{"nbFirst", Qt::Key_P}, {"nbPrior", Qt::Key_A}, {"nbNext", Qt::Key_O}, {"nbLast", Qt::Key_U}}},
        {"buscador",
         [] {
             auto* b = new TFbuscador;
             b->PrepararBusqueda(QStringLiteral("localidad"));
             return b;
         },
         {{"Button1", Qt::Key_L}, {"Button2", Qt::Key_S}}},
        {"liquidacion",
         [] {
             // A correct period: leaving the box for a button does not stop the click.
             auto* l = new TFliquidacion;
             l->periodo->setText(QStringLiteral("0326"));
             return l;
         },
         {{"Button3", Qt::Key_T}, {"ImportarSueldos", Qt::Key_M}, {"Button2", Qt::Key_G}, {"Button1", Qt::Key_S}}},
        {"liquidacion_2",
         [] { return new TFliquidacion_2; },
         {{"Button1", Qt::Key_S}, {"ExportarPlanilla", Qt::Key_E}, {"HistorialEnvios", Qt::Key_H}}},
        {"resumen", [] { return new TFresumen; }, {{"imprimir", Qt::Key_I}, {"salir", Qt::Key_S}}},
        {"impboleta", [] { return new TFimpboleta; }, {{"Button1", Qt::Key_I}, {"Button2", Qt::Key_S}}},
        {"envboleta", [] { return new TFenvboleta; }, {{"Button1", Qt::Key_E}, {"Button2", Qt::Key_S}}},
        {"vencimientos",
         [] { return new TFvencimientos; },
         {{"Button1", Qt::Key_R}, {"Button2", Qt::Key_A}, {"Button3", Qt::Key_S}}},
        {"tasas", [] { return new TFtasas; }, {{"Button1", Qt::Key_G}, {"Button2", Qt::Key_B}, {"Button3", Qt::Key_S}}},
    };
    return v;
}

QKeySequence conAlt(Qt::Key k) { return QKeySequence(Qt::ALT | k); }

// The buttons a user sees as the window's own: not the parts of a list, a calendar or a box.
QList<QAbstractButton*> botonesPropios(QWidget* w) {
    QList<QAbstractButton*> out;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
        bool parte = false;
        for (QWidget* p = b->parentWidget(); p && p != w; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p) || p->isWindow() || p->inherits("QCalendarWidget")) parte = true;
        if (!parte) out << b;
    }
    return out;
}

// The keys as the user presses them, where the focus is.
void pulsar(QWidget* ventana, const QKeySequence& teclas) {
    QWidget* f = QApplication::focusWidget();
    QVERIFY2(f && (f == ventana || ventana->isAncestorOf(f)), "the focus is in the window");
    QTest::keySequence(f, teclas);
}

// What the user has put in a field (the keys that reach it must leave it as it was); none
// for a kind of field not read here yet.
QVariant valor(QWidget* campo) {
    if (auto* c = qobject_cast<QCheckBox*>(campo)) return int(c->checkState());
    if (auto* e = qobject_cast<QLineEdit*>(campo)) return e->text();
    return {};
}

// The help as the user reads it.
QString textoDeLaAyuda() {
    QFile f(QStringLiteral(NORVALIA_SOURCE_DIR "/help/ayuda.html"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));
    return doc.toPlainText();
}

}  // namespace

class AtajosTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        modal::setResponder([](const modal::Request&) { return 0; });
        modal::clearLog();
    }
    void cleanup() {
        modal::clearResponder();
        app.reset();
    }

    // Every button of every window: its keys press it while it is visible and enabled, and
    // only then; they are named to the user; no two buttons of a window share them.
    void keysPressTheButtonOnlyWhenItCanBeClicked_data() {
        QTest::addColumn<int>("indice");
        for (size_t i = 0; i < ventanas().size(); ++i) QTest::newRow(ventanas()[i].nombre) << int(i);
    }
    void keysPressTheButtonOnlyWhenItCanBeClicked() {
        QFETCH(int, indice);
        const Ventana& v = ventanas()[size_t(indice)];
        QPointer<QWidget> w = v.crear();
        reftest::activar(w);

        QSet<QAbstractButton*> enLaTabla;
        QSet<int> usadas;
        for (const Tecla& t : v.teclas) {
            auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(t.boton));
            QVERIFY2(b, t.boton);
            enLaTabla << b;
            QVERIFY2(!usadas.contains(t.letra), t.boton);
            usadas << t.letra;
            const QString texto = widgets::textoDeAtajo(conAlt(t.letra));
            QVERIFY(texto.startsWith(QStringLiteral("Alt+")));
            QVERIFY2(b->accessibleDescription().contains(texto), qPrintable(b->accessibleDescription()));
            QVERIFY2(b->toolTip().contains(texto), qPrintable(b->toolTip()));
            // The key's letter is underlined in the caption when the caption has it, the text
            // read stays the same, and Qt's own window-wide mnemonic is not there to clash.
            const QString leido = QString(b->text()).remove(QLatin1Char('&'));
            const QChar letra = QChar(char(t.letra));
            if (leido.contains(letra, Qt::CaseInsensitive)) {
                const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
                QVERIFY2(amp >= 0 && b->text().at(amp + 1).toUpper() == letra, qPrintable(b->text()));
            }
            QVERIFY2(b->shortcut().isEmpty(), qPrintable(b->text()));
            if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b); a && b->accessibleName().isEmpty())
                QCOMPARE(a->text(QAccessible::Name), leido);

            // Only whether the button is pressed counts here: its own handler stays out.
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            QSignalSpy clics(b, &QAbstractButton::clicked);
            b->show();
            b->setEnabled(true);
            // From the button itself: the fields' exit rules, which a click on it also runs,
            // are covered below.
            if (b->focusPolicy() != Qt::NoFocus) b->setFocus();
            pulsar(w, conAlt(t.letra));
            QVERIFY2(clics.size() == 1, t.boton);
            b->hide();
            pulsar(w, conAlt(t.letra));
            QVERIFY2(clics.size() == 1, t.boton);
            b->show();
            b->setEnabled(false);
            pulsar(w, conAlt(t.letra));
            QVERIFY2(clics.size() == 1, t.boton);
            b->setEnabled(true);
        }
        for (QAbstractButton* b : botonesPropios(w))
            QVERIFY2(enLaTabla.contains(b), qPrintable(b->objectName() + " has no keys in the table"));
        // A field's keys are the window's too: no button may use them.
        for (const Campo& c : v.campos) {
            QVERIFY2(!usadas.contains(c.letra), c.campo);
            usadas << c.letra;
        }
        delete w.data();
    }

    // Every field the tab key skips: its keys give it the focus while it is visible and
    // enabled, and only then, without changing what it holds; they are named to the user on
    // the field and in the help, next to the field's name.
    void fieldKeysGiveTheFocusOnlyWhenTheFieldCanBeClicked_data() {
        QTest::addColumn<int>("indice");
        for (size_t i = 0; i < ventanas().size(); ++i)
            if (!ventanas()[i].campos.empty()) QTest::newRow(ventanas()[i].nombre) << int(i);
    }
    void fieldKeysGiveTheFocusOnlyWhenTheFieldCanBeClicked() {
        QFETCH(int, indice);
        const Ventana& v = ventanas()[size_t(indice)];
        QPointer<QWidget> w = v.crear();
        reftest::activar(w);
        auto* desde = w->findChild<QWidget*>(QString::fromLatin1(v.desde));
        QVERIFY(desde);
        const QString ayuda = textoDeLaAyuda();
        QVERIFY(!ayuda.isEmpty());
        auto empezar = [&] {
            desde->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), desde);
        };
        for (const Campo& c : v.campos) {
            auto* f = w->findChild<QWidget*>(QString::fromLatin1(c.campo));
            QVERIFY2(f, c.campo);
            const QString texto = widgets::textoDeTeclaDeCampo(conAlt(c.letra));
            QVERIFY(texto.startsWith(QStringLiteral("Alt+")));
            QVERIFY2(f->accessibleDescription().endsWith(texto), qPrintable(f->accessibleDescription()));
            QVERIFY2(f->toolTip().endsWith(texto), qPrintable(f->toolTip()));
            const QString nombre = QAccessible::queryAccessibleInterface(f)->text(QAccessible::Name);
            QVERIFY2(!nombre.isEmpty(), c.campo);
            const QString enLaAyuda = nombre + QLatin1Char(' ') + widgets::textoDeAtajo(conAlt(c.letra));
            QVERIFY2(ayuda.contains(enLaAyuda), qPrintable(enLaAyuda));

            const QVariant antes = valor(f);
            QVERIFY2(antes.isValid(), f->metaObject()->className());
            empezar();
            pulsar(w, conAlt(c.letra));
            QVERIFY2(QApplication::focusWidget() == f, c.campo);
            QCOMPARE(valor(f), antes);
            f->hide();
            empezar();
            pulsar(w, conAlt(c.letra));
            QVERIFY2(QApplication::focusWidget() == desde, c.campo);
            f->show();  // nor is the focus kept for it until it shows
            QVERIFY2(QApplication::focusWidget() == desde, c.campo);
            f->setEnabled(false);
            empezar();
            pulsar(w, conAlt(c.letra));
            QVERIFY2(QApplication::focusWidget() == desde, c.campo);
            f->setEnabled(true);
        }
        delete w.data();
    }

    // The same keys in two windows of the main window: only the active one answers.
    void sameKeysInTwoMdiWindowsActOnlyOnTheActiveOne() {
        auto menu = std::make_unique<TFmenu>();
        menu->show();
        QApplication::setActiveWindow(menu.get());
        QVERIFY(QTest::qWaitForWindowActive(menu.get()));
        menu->Datos1Click();
        menu->Afiliados2Click();
        QPointer<QWidget> empresa = menu->findChildWindow("Fempresas");
        QPointer<QWidget> legajos = menu->findChildWindow("Flegajos");
        QVERIFY(empresa);
        QVERIFY(legajos);
        QCOMPARE(menu->mdiArea()->subWindowList().size(), 2);
        QTRY_VERIFY(legajos->isAncestorOf(QApplication::focusWidget()));

        pulsar(legajos, conAlt(Qt::Key_S));
        QTRY_VERIFY(legajos.isNull());
        QVERIFY(empresa);
        QVERIFY(empresa->isVisible());

        menu->mdiArea()->setActiveSubWindow(menu->mdiArea()->subWindowList().first());
        QTRY_VERIFY(empresa->isAncestorOf(QApplication::focusWidget()));
        pulsar(empresa, conAlt(Qt::Key_S));
        QTRY_VERIFY(empresa.isNull());
        QTRY_COMPARE(menu->mdiArea()->subWindowList().size(), 0);
    }

    // A field's keys act only in the active MDI window: with the company window active they
    // move nothing in the employee window behind (there they are the menu bar's letters).
    void fieldKeysActOnlyInTheActiveMdiWindow() {
        auto menu = std::make_unique<TFmenu>();
        menu->show();
        QApplication::setActiveWindow(menu.get());
        QVERIFY(QTest::qWaitForWindowActive(menu.get()));
        menu->Afiliados2Click();
        QPointer<TFlegajos> legajos = qobject_cast<TFlegajos*>(menu->findChildWindow("Flegajos"));
        QVERIFY(legajos);
        QTRY_VERIFY(legajos->isAncestorOf(QApplication::focusWidget()));
        legajos->nombre->setFocus();  // off the CUIL, whose lookup would take the focus to the name
        QTRY_VERIFY(legajos->nombre->hasFocus());
        menu->Datos1Click();
        QPointer<QWidget> empresa = menu->findChildWindow("Fempresas");
        QVERIFY(empresa);
        QTRY_VERIFY(empresa->isAncestorOf(QApplication::focusWidget()));

        QWidget* antes = QApplication::focusWidget();
        for (Qt::Key k : {Qt::Key_A, Qt::Key_L}) {
            pulsar(empresa, conAlt(k));
            QVERIFY(!legajos->isAncestorOf(QApplication::focusWidget()));
            // Escape closes the menu, and again leaves the menu bar, back where the keys were pressed.
            if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
            if (QApplication::focusWidget() == menu->menuBar()) QTest::keyClick(menu->menuBar(), Qt::Key_Escape);
            QTRY_COMPARE(QApplication::focusWidget(), antes);
        }
        QVERIFY(!legajos->afiliado->isChecked());

        menu->mdiArea()->setActiveSubWindow(menu->mdiArea()->subWindowList().first());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(legajos->nombre));
        pulsar(legajos, conAlt(Qt::Key_L));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(legajos->localidad));
        pulsar(legajos, conAlt(Qt::Key_A));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(legajos->afiliado));
    }

    // The menu bar's underlined letters share Alt+G, Alt+S... with the windows' buttons: in a
    // window that uses the key, the button is pressed every time and no menu opens.
    void windowKeysWinOverTheMenuLetters() {
        TFmenu menu;
        menu.resize(1000, 700);
        menu.show();
        QApplication::setActiveWindow(&menu);
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        menu.Datos1Click();
        auto* empresa = qobject_cast<TFempresas*>(menu.findChildWindow("Fempresas"));
        QVERIFY(empresa);
        empresa->DBEdit2->setFocus();
        QTRY_VERIFY(empresa->DBEdit2->hasFocus());
        QObject::disconnect(empresa->Button2, &QAbstractButton::clicked, nullptr, nullptr);
        QSignalSpy clics(empresa->Button2, &QAbstractButton::clicked);
        for (int i = 1; i <= 3; ++i) {
            pulsar(empresa, conAlt(Qt::Key_G));  // "&General" in the menu bar
            QCOMPARE(clics.size(), i);
            QVERIFY(!QApplication::activePopupWidget());
        }
        // Where no window holds the focus the letter opens its menu.
        menu.mdiArea()->closeAllSubWindows();
        QTRY_VERIFY(menu.mdiArea()->subWindowList().isEmpty());
        menu.setFocus();
        QTest::keyClick(&menu, Qt::Key_G, Qt::AltModifier);
        QTRY_VERIFY(menu.findChild<QMenu*>("General1")->isVisible());
        menu.findChild<QMenu*>("General1")->close();
    }

    // A print preview from the keyboard alone: Ctrl+S saves the PDF, Ctrl+P prints (the print
    // dialog opens), Escape closes it.
    void previewKeys() {
        QTemporaryDir carpeta;
        const QString pdf = carpeta.filePath("prueba.pdf");
        int guardados = 0;
        QStringList dialogosDeImpresion;
        bool cerrada = false;
        modal::setResponder([&](const modal::Request& r) -> int {
            if (auto* archivos = qobject_cast<QFileDialog*>(r.dialog)) {
                archivos->setOption(QFileDialog::DontUseNativeDialog);
                archivos->selectFile(pdf);
                ++guardados;
                return QDialog::Accepted;
            }
            auto* vista = qobject_cast<QPrintPreviewDialog*>(r.dialog);
            if (!vista) return 0;
            vista->show();
            QApplication::setActiveWindow(vista);
            if (!QTest::qWaitForWindowActive(vista)) return QDialog::Rejected;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : vista, Qt::Key_S,
                            Qt::ControlModifier);
            // The print dialog is cancelled as soon as it shows.
            QTimer vigia;
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                QWidget* m = QApplication::activeModalWidget();
                if (auto* d = qobject_cast<QDialog*>(m); d && d != vista) {
                    dialogosDeImpresion << d->metaObject()->className();
                    d->reject();
                }
            });
            vigia.start(10);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : vista, Qt::Key_P,
                            Qt::ControlModifier);
            vigia.stop();
            QApplication::setActiveWindow(vista);
            if (!QTest::qWaitForWindowActive(vista)) return QDialog::Rejected;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : vista, Qt::Key_Escape);
            cerrada = !vista->isVisible();
            return QDialog::Rejected;
        });
        report::preview(nullptr, QStringLiteral("Prueba"), QSizeF(210, 297),
                        [](QPainter& p, const QRectF& r) { p.drawText(r, QStringLiteral("Prueba")); });
        QCOMPARE(guardados, 1);
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(dialogosDeImpresion, QStringList{"QPrintDialog"});
        QVERIFY(cerrada);
    }

    // A field's keys leave the field they are pressed in as a click on the field does: the
    // CUIL is looked up first: a stored CUIL's record fills the form, a new one gets the new
    // record's defaults. Either way the focus stays where the keys or the click sent it (the
    // lookup of a new record sends it to the name only when the user went nowhere else). The
    // keys never mark the check box.
    void fieldKeysLeaveTheCuilThroughItsRuleAsAClick_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<bool>("conTeclas");
        QTest::addColumn<bool>("guardado");
        for (const char* campo : {"afiliado", "localidad"})
            for (bool guardado : {true, false})
                for (bool conTeclas : {false, true})
                    QTest::addRow("%s, %s, %s", campo, guardado ? "guardado" : "nuevo", conTeclas ? "teclas" : "clic")
                        << QString::fromLatin1(campo) << conTeclas << guardado;
    }
    void fieldKeysLeaveTheCuilThroughItsRuleAsAClick() {
        QFETCH(QString, campo);
        QFETCH(bool, conTeclas);
        QFETCH(bool, guardado);
        testdb::exec(app->localDb(),
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"nro_dni\",\"afiliado\",\"motivo_baja\") "
                     "values ('20111111112','ALVAREZ ANA','30111222',1,-1)");
        QPointer<TFlegajos> w = reftest::abrir<TFlegajos>();
        QWidget* f = campo == "afiliado" ? static_cast<QWidget*>(w->afiliado) : static_cast<QWidget*>(w->localidad);
        w->cuil->setFocus();
        QTRY_VERIFY(w->cuil->hasFocus());
        QTest::keyClicks(w->cuil, guardado ? "20111111112" : "20222222223");
        if (conTeclas)
            pulsar(w, conAlt(campo == "afiliado" ? Qt::Key_A : Qt::Key_L));
        else
            QTest::mouseClick(f, Qt::LeftButton);
        QCOMPARE(w->nombre->text(), guardado ? QStringLiteral("ALVAREZ ANA") : QString());
        QCOMPARE(QApplication::focusWidget(), f);
        if (conTeclas) QCOMPARE(w->afiliado->isChecked(), guardado);
        QVERIFY(reftest::textos().isEmpty());
        delete w.data();
    }

    // A CUIL left half typed refuses the exit, the keys' as a click's; the keys are no click,
    // so the user's next real click is not swallowed as the one that was refused would be.
    void refusedExitByFieldKeysLeavesTheNextClickAlone() {
        QPointer<TFlegajos> w = reftest::abrir<TFlegajos>();
        w->cuil->setFocus();
        QTRY_VERIFY(w->cuil->hasFocus());
        QTest::keyClicks(w->cuil, "2011");
        pulsar(w, conAlt(Qt::Key_A));
        QCOMPARE(reftest::textos(), QStringList{widgets::MaskEdit::refusalText()});
        QVERIFY(w->cuil->hasFocus());
        QTest::keyClick(w->cuil, Qt::Key_Escape);  // the typing is undone: the CUIL may be left
        QTest::mouseClick(w->afiliado, Qt::LeftButton);
        QVERIFY(w->afiliado->isChecked());
        delete w.data();
    }

    // Leaving a field with the keys runs its exit rule before the button, as a click does:
    // the employee's CUIL typed and "Grabar Legajo" pressed at once looks the CUIL up (the
    // stored record fills the form) and then saves it.
    void leavingAFieldByKeysRunsItsRuleFirstAsAClick_data() {
        QTest::addColumn<bool>("conTeclas");
        QTest::newRow("click") << false;
        QTest::newRow("Alt+G") << true;
    }
    void leavingAFieldByKeysRunsItsRuleFirstAsAClick() {
        QFETCH(bool, conTeclas);
        testdb::exec(app->localDb(),
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"nro_dni\",\"afiliado\",\"motivo_baja\") "
                     "values ('20111111112','ALVAREZ ANA','30111222',1,-1)");
        QPointer<TFlegajos> w = reftest::abrir<TFlegajos>();
        w->cuil->setFocus();
        QTRY_VERIFY(w->cuil->hasFocus());
        QTest::keyClicks(w->cuil, "20111111112");
        QVERIFY(w->nombre->text().isEmpty());
        if (conTeclas)
            pulsar(w, conAlt(Qt::Key_G));
        else
            QTest::mouseClick(w->Button4, Qt::LeftButton);
        QCOMPARE(w->nombre->text(), QStringLiteral("ALVAREZ ANA"));
        QCOMPARE(reftest::textos(), QStringList{"La Grabacion fue exitosa!!!"});
        QVERIFY(w->Button4->hasFocus());
        delete w.data();
    }

    // A button that takes no focus (the flat ones) leaves the focus where it was, as its
    // click does.
    void flatButtonKeysLeaveTheFocusWhereItWas() {
        QPointer<TFconceptos> w = reftest::abrir<TFconceptos>();
        QWidget* antes = QApplication::focusWidget();
        QVERIFY(antes);
        QObject::disconnect(w->grabar, &QAbstractButton::clicked, nullptr, nullptr);
        QSignalSpy clics(w->grabar, &QAbstractButton::clicked);
        pulsar(w, conAlt(Qt::Key_G));
        QCOMPARE(clics.size(), 1);
        QCOMPARE(QApplication::focusWidget(), antes);
        delete w.data();
    }
};

QTEST_MAIN(AtajosTest)
#include "atajos_test.moc"
