// Room for today's amounts: amount columns and total boxes show 999.999.999,99 whole, row numbers
// show four digits, the worksheet, the detail and the list open at their size and grow with
// their window, and message boxes and dialogs are wide enough for their whole title.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/menu.h"
#include "core/CustomMsgBox.h"
#include "memtable/grid.h"
#include "modal/modal.h"
#include "reference/buscador.h"
#include "settlement/liquidacion.h"
#include "settlement/liquidacion_2.h"
#include "settlement/rxliq.h"
#include "settlement/vcheque.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "modal/titulo.h"

using namespace settlement;

namespace {

// The largest amount tried. Under the Spanish (Argentina) locale set in init, it displays as
// 999.999.999,99.
const double kGrande = 999999999.99;
// Field names of the worksheet's amount columns, each checked with celdaEntera.
const QStringList kImportes{"sueldo", "cta_sind", "cont_sol", "servicios", "ajustes", "total"};

// The text a cell shows fits between the delegate's margins.
void celdaEntera(memtable::Grid* g, int row, const QString& field) {
    const QModelIndex i = g->cell(row, field);
    // An unknown field gives an invalid index, and the failure message names the field.
    QVERIFY2(i.isValid(), qPrintable(field));
    const QString texto = i.data(Qt::DisplayRole).toString();
    // Requiring "999" keeps an empty or unformatted cell from passing the width check trivially.
    QVERIFY2(texto.contains(QStringLiteral("999")), qPrintable(field + ": " + texto));
    // The free width leaves the focus-frame margin plus one pixel on each side. For example, a
    // margin of 2 gives 3, so a 120 px column leaves 114 px for the text.
    const int margen = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    const int libre = g->columnWidth(i.column()) - 2 * margen;
    QVERIFY2(g->fontMetrics().horizontalAdvance(texto) <= libre,
             qPrintable(QString("%1: %2 needs %3 px, has %4")
                            .arg(field, texto)
                            .arg(g->fontMetrics().horizontalAdvance(texto))
                            .arg(libre)));
}

// The text of a read-only box fits inside its frame and margins.
void cajaEntera(QLineEdit* caja) {
    // The frame option is set up as the line edit itself would build it, so the style returns the
    // same contents rectangle the box paints into.
    QStyleOptionFrame opt;
    opt.initFrom(caja);
    opt.lineWidth = caja->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, caja);
    const QRect r = caja->style()->subElementRect(QStyle::SE_LineEditContents, &opt, caja);
    // Two pixels per side plus the box's own text margins are taken off. For example, a 100 px
    // contents rect with no text margins leaves 96 px.
    const int libre = r.width() - 2 * 2 - caja->textMargins().left() - caja->textMargins().right();
    const int necesita = caja->fontMetrics().horizontalAdvance(caja->text());
    QVERIFY2(caja->text().contains(QStringLiteral("999")), qPrintable(caja->objectName() + ": " + caja->text()));
    QVERIFY2(necesita <= libre,
             qPrintable(
                 QString("%1: %2 needs %3 px, has %4").arg(caja->objectName(), caja->text()).arg(necesita).arg(libre)));
}

void numerosDeFilaEnteros(memtable::Grid* g) {
    const QHeaderView* h = g->verticalHeader();
    const int margen = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    // The row header must fit four digits plus the header margin on both sides.
    QVERIFY2(h->width() >= h->fontMetrics().horizontalAdvance(QStringLiteral("9999")) + 2 * margen,
             qPrintable(QString::number(h->width())));
}

// Each box under the column it adds up, as wide as it.
void cajasBajoSusColumnas(QWidget* ventana, memtable::Grid* g, const CajasTotales& c) {
    // Each total box is paired with the column it sums. There is no box under "sueldo".
    const std::pair<QWidget*, const char*> bajo[] = {{c.cuotaSindical, "cta_sind"},
                                                     {c.contribucionSolidaria, "cont_sol"},
                                                     {c.servicios, "servicios"},
                                                     {c.ajustes, "ajustes"},
                                                     {c.total, "total"}};
    for (const auto& [caja, campo] : bajo) {
        // columnaEn gives the column's left edge and width in the window's coordinates, the same
        // coordinates as the box's x().
        const auto [x, ancho] = g->columnaEn(campo, ventana);
        QCOMPARE(caja->x(), x);
        QCOMPARE(caja->width(), ancho);
        // The box must start at or below the grid's bottom edge, never overlap it.
        QVERIFY(caja->y() >= g->geometry().bottom());
    }
}

// Grown by (dw, dh) from the size it opened at: the grid grows by as much, whatever sits under
// it moves down by dh and keeps its left edge.
void creceConLaVentana(QWidget* ventana, memtable::Grid* g, const QList<QWidget*>& abajo) {
    const QSize base = ventana->size();
    // The window must open at exactly its minimum size.
    QCOMPARE(ventana->minimumSize(), base);  // it opens at its smallest size
    // A maximum above 2000 in both directions means the window can really grow.
    QVERIFY(ventana->maximumWidth() > 2000 && ventana->maximumHeight() > 2000);
    const QRect grilla = g->geometry();
    QList<QRect> antes;
    for (QWidget* w : abajo) antes << w->geometry();
    // For example, a 900x600 base becomes 1100x900. The grid must gain exactly 200x300, and each
    // widget below must move down 300 with the same x and size.
    ventana->resize(base + QSize(200, 300));
    QCOMPARE(g->geometry(), grilla.adjusted(0, 0, 200, 300));
    for (int i = 0; i < abajo.size(); ++i) QCOMPARE(abajo[i]->geometry(), antes[i].translated(0, 300));
    // Shrinking back must restore the grid exactly, so the layout works in both directions.
    ventana->resize(base);
    QCOMPARE(g->geometry(), grilla);
}

QList<QWidget*> cajas(const CajasTotales& c) {
    // The order matches the CajasTotales brace order used in the tests: cuota sindical,
    // contribucion solidaria, servicios, ajustes, total.
    return {c.cuotaSindical, c.contribucionSolidaria, c.servicios, c.ajustes, c.total};
}

}  // namespace

class MedidasTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;

private slots:
    void init() {
        // Set before the app is built, so amounts format with the Argentine separators. cleanup
        // restores the C locale only after the app is gone.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
        app = std::make_unique<TestApp>();
    }
    void cleanup() {
        app.reset();
        QLocale::setDefault(QLocale::c());
    }

    void worksheetShowsRealAmountsAndGrows() {
        // One affiliate gives the worksheet a row 0 to fill.
        testdb::exec(app->localDb(),
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") "
                     "values ('20111111112','ALVAREZ ANA',1,-1)");
        TFliquidacion w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Every amount field of row 0 gets kGrande. The row is posted and CalcularTotales fills
        // the total boxes.
        for (int f : {rxliq::sueldo, rxliq::cta_sind, rxliq::cont_sol, rxliq::servicios, rxliq::ajustes, rxliq::total})
            w.Rxliq->setValue(0, f, kGrande);
        w.Rxliq->post();
        w.CalcularTotales();
        for (const QString& f : kImportes) celdaEntera(w.JvDBGrid1, 0, f);
        // The widgets are passed in the order 1, 2, 3, 5, 4 so that FloatEdit5 lands on ajustes
        // and FloatEdit4 on total.
        for (QWidget* c : cajas({w.FloatEdit1, w.FloatEdit2, w.FloatEdit3, w.FloatEdit5, w.FloatEdit4}))
            cajaEntera(static_cast<QLineEdit*>(c));
        numerosDeFilaEnteros(w.JvDBGrid1);
        cajasBajoSusColumnas(&w, w.JvDBGrid1, {w.FloatEdit1, w.FloatEdit2, w.FloatEdit3, w.FloatEdit5, w.FloatEdit4});
        // A horizontal scroll range of 0 means all columns fit without scrolling.
        QVERIFY(w.JvDBGrid1->horizontalScrollBar()->maximum() == 0);  // every column in view
        // The two buttons sit under the grid too, so they must move down with the boxes.
        creceConLaVentana(&w, w.JvDBGrid1,
                          cajas({w.FloatEdit1, w.FloatEdit2, w.FloatEdit3, w.FloatEdit5, w.FloatEdit4})
                              << w.Button1 << w.Button2);
    }

    void detailShowsRealAmountsAndGrows() {
        TFliquidacion_2 w;
        LineaGuardada l{"20111111112", "ALVAREZ ANA", true, {}};
        // Only sueldo and cuota sindical get the largest amount; the solidarity contribution is
        // set to an empty Money.
        l.importes.sueldo = l.importes.cuotaSindical = db::Money::parse("999999999.99");
        l.importes.contribucionSolidaria = db::Money();
        w.mostrarLineas({l});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        celdaEntera(w.JvDBGrid1, 0, "sueldo");
        celdaEntera(w.JvDBGrid1, 0, "cta_sind");
        celdaEntera(w.JvDBGrid1, 0, "total");
        // Only these two boxes are checked: cuota sindical holds the largest amount, and the total
        // must show it whole. The others lack "999" and would fail cajaEntera's first check.
        cajaEntera(w.FloatEdit1);
        cajaEntera(w.FloatEdit4);
        numerosDeFilaEnteros(w.JvDBGrid1);
        cajasBajoSusColumnas(&w, w.JvDBGrid1, {w.FloatEdit1, w.FloatEdit2, w.FloatEdit3, w.FloatEdit5, w.FloatEdit4});
        // The detail must offer a maximise button, besides growing when resized.
        QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
        creceConLaVentana(&w, w.JvDBGrid1,
                          cajas({w.FloatEdit1, w.FloatEdit2, w.FloatEdit3, w.FloatEdit5, w.FloatEdit4})
                              << w.Button1 << w.ExportarPlanilla);
    }

    void sentListShowsRealAmountsAndGrows() {
        testdb::exec(app->localDb(),
                     "insert into \"enviado\" values ('1026','2026-11-01',999999999.99,1,'2026-11-05',0,0);");
        TFvcheque w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        celdaEntera(w.JvDBGrid1, 0, "importe");
        numerosDeFilaEnteros(w.JvDBGrid1);
        // Nothing sits under this grid, so only the grid's growth is checked.
        creceConLaVentana(&w, w.JvDBGrid1, {});
    }

    // At 1280x800 the windows open whole inside the frame and can be maximised in it, the grid
    // taking the room.
    void windowsFitAndMaximiseInTheFrameAt1280x800() {
        TFmenu menu;
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // It covers the screen with its frame, so the status bar and its version stay on screen.
        const QRect pantalla = menu.screen()->availableGeometry();
        // The frame, not just the client area, must lie inside the available screen area and reach
        // its bottom edge.
        QTRY_VERIFY2(pantalla.contains(menu.frameGeometry()), qPrintable(QString("%1x%2 frame in %3x%4")
                                                                             .arg(menu.frameGeometry().width())
                                                                             .arg(menu.frameGeometry().height())
                                                                             .arg(pantalla.width())
                                                                             .arg(pantalla.height())));
        QCOMPARE(menu.frameGeometry().bottom(), pantalla.bottom());
        QVERIFY(menu.statusBar()->isVisible());
        // Forces the 1280x800 case whatever the test screen's real size.
        menu.setGeometry(0, 0, 1280, 800);  // the test screen may be smaller
        QTRY_COMPARE(menu.width(), 1280);
        modal::clearLog();
        // Opens the two grid windows as MDI subwindows of the frame.
        menu.LiquidarConceptos1Click();
        menu.VerLiquidacionesenviadas1Click();
        const QRect area = menu.mdiArea()->viewport()->rect();
        // Each subwindow must lie inside the MDI viewport. When maximised, its grid must gain more
        // than 200 px of height, and showNormal then puts it back before the next subwindow.
        for (QMdiSubWindow* sub : menu.mdiArea()->subWindowList()) {
            QVERIFY2(area.contains(sub->geometry()), qPrintable(QString("%1: %2,%3 %4x%5 in %6x%7")
                                                                    .arg(sub->windowTitle())
                                                                    .arg(sub->x())
                                                                    .arg(sub->y())
                                                                    .arg(sub->width())
                                                                    .arg(sub->height())
                                                                    .arg(area.width())
                                                                    .arg(area.height())));
            auto* g = sub->widget()->findChild<memtable::Grid*>("JvDBGrid1");
            const int alto = g->height();
            sub->showMaximized();
            QTRY_VERIFY2(g->height() > alto + 200, qPrintable(sub->windowTitle()));
            sub->showNormal();
        }
    }

    // The program's boxes and dialogs are wide enough for the window manager to show their
    // whole title: the plain message (Qt's box), the choice dialog and the search dialog.
    void titlesFit() {
        const QString titulo = QStringLiteral("Retenciones NORVALIA");
        // Without a responder, modal::message shows a real message box whose size can be measured.
        modal::clearResponder();
        // A short text and a long one: the box is as wide as its title needs, and its text whole.
        for (const QString& texto :
             {QStringLiteral("Ok."), QStringLiteral("Recuerde ingresar los datos generales de la cooperativa.\n"
                                                    "Puede hacerlo desde el menu general - datos cooperativa")}) {
            int anchoDelMensaje = 0;
            bool textoEntero = false;
            // modal::message blocks in its own event loop. The 10 ms timer fires inside that loop,
            // measures the visible box and accepts it, which lets the call return.
            QTimer vigia;
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    box && box->isVisible()) {
                    anchoDelMensaje = box->width();
                    // Wrapped or not, the label has the room its text needs.
                    const QLabel* l = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                    // A wrapped label needs its height-for-width to fit its current height; an
                    // unwrapped one needs its preferred width to fit.
                    textoEntero = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height()
                                                : l->sizeHint().width() <= l->width();
                    box->accept();
                }
            });
            vigia.start(10);
            modal::message(nullptr, texto, titulo);
            vigia.stop();
            // The width a title needs is taken from widgets::anchoParaTitulo, the same rule the
            // program sizes against.
            QVERIFY2(anchoDelMensaje >= widgets::anchoParaTitulo(titulo),
                     qPrintable(QString("%1 < %2").arg(anchoDelMensaje).arg(widgets::anchoParaTitulo(titulo))));
            QVERIFY2(textoEntero, qPrintable(texto));
        }

        // The choice dialog must be wide enough for its title as soon as it is built, before being
        // shown.
        TFormaDialogo pregunta(titulo, QStringLiteral("Si?"), mtConfirmation, {"Si", "No"}, 1);
        QVERIFY(pregunta.width() >= widgets::anchoParaTitulo(titulo));

        TFbuscador buscador;
        buscador.PrepararBusqueda(QStringLiteral("afiliado"));
        // The search dialog's title is read after PrepararBusqueda, and its width must fit that
        // title without exceeding the 1280 px frame.
        QVERIFY(buscador.width() >= widgets::anchoParaTitulo(buscador.windowTitle()));
        QVERIFY(buscador.width() <= 1280);
    }
};

// QTEST_MAIN supplies main() with the application object. The moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(MedidasTest)
#include "medidas_test.moc"
