// What a screen reader and a keyboard user get from the windows: names, tables in the order
// shown, check cells and salaries from the keyboard, windows closed without the mouse.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QtTest>
#include <memory>

#include "core/settings.h"
#include "help/help.h"
#include "memtable/grid.h"
#include "modal/modal.h"
#include "reference/legajos.h"
#include "reference/localidad.h"
#include "report/report.h"
#include "settlement/liquidacion.h"
#include "settlement/liquidacion_2.h"
#include "settlement/rxliq.h"
#include "settlement/vcheque.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "envio/exporta.h"
#include "widgets/closable.h"
#include "widgets/listcombo.h"

using namespace settlement;

namespace {

QAccessibleInterface* acc(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

QStringList columnasLeidas(memtable::Grid* g) {
    QStringList out;
    QAccessibleTableInterface* t = acc(g)->tableInterface();
    if (!t) return {"(sin tabla)"};
    for (int c = 0; c < t->columnCount(); ++c) out << t->columnDescription(c);
    return out;
}

QStringList columnasEnPantalla(memtable::Grid* g) {
    QStringList out;
    const QHeaderView* h = g->horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            out << g->model()->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
    return out;
}

// The controls of `top` a screen reader reaches with no name to read: shown, taking focus, and
// not content (items and cells are read by what they hold).
QStringList sinNombre(QWidget* top) {
    QStringList out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus) continue;
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        if (i && i->text(QAccessible::Name).trimmed().isEmpty())
            out << QString("%1 %2").arg(w->metaObject()->className(), w->objectName());
    }
    return out;
}

int accion(QAccessibleInterface* i, const QString& name) {
    QAccessibleActionInterface* a = i ? i->actionInterface() : nullptr;
    return a ? int(a->actionNames().indexOf(name)) : -1;
}

}  // namespace

class AccesibilidadTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;

    std::unique_ptr<TFliquidacion> hoja() {
        auto w = std::make_unique<TFliquidacion>(nullptr);
        w->periodo->setText("0119");
        w->show();
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get())) qWarning("ventana no activa");
        return w;
    }
    bool afiliado(TFliquidacion* w, int row) { return w->Rxliq->asBoolean(row, rxliq::afiliado); }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        testdb::exec(app->localDb(),
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20111111112','UNO',0,-1);"
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20222222223','DOS',1,-1);"
                     "insert into \"enviado\" values ('0224','2024-03-05',100,0,null,0,0);");
        modal::clearLog();
        modal::setResponder([](const modal::Request&) { return 0; });
    }
    void cleanup() {
        modal::clearResponder();
        app.reset();
    }

    // The grids name their columns in the order shown (the table's own field order differs),
    // and a cell is found under the column title it sits under.
    void tablesReadColumnsInScreenOrder() {
        auto w = hoja();
        memtable::Grid* g = w->JvDBGrid1;
        const QStringList esperadas{"CUIL",           "Nombre",    "Afiliado", "Sueldo", "Cta.Sindical",
                                    "Cont.Solidaria", "Servicios", "Ajustes",  "Total"};
        QCOMPARE(acc(g)->text(QAccessible::Name), QString("Liquidacion"));
        QCOMPARE(columnasEnPantalla(g), esperadas);
        QCOMPARE(columnasLeidas(g), esperadas);
        QAccessibleTableInterface* t = acc(g)->tableInterface();
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(t->cellAt(1, 1)->text(QAccessible::Name), QString("DOS"));
        QCOMPARE(t->cellAt(0, 0)->text(QAccessible::Name), QString("20-11111111-2"));
        QAccessibleInterface* check = t->cellAt(1, 2);
        QVERIFY(check->state().checkable);
        QVERIFY(check->state().checked);
        QCOMPARE(check->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
                 QString("Afiliado"));
        // The children run title row first, then the cells, in the same order.
        QCOMPARE(acc(g)->childCount(), 3 * 9);
        QCOMPARE(acc(g)->child(2)->text(QAccessible::Name), QString("Afiliado"));
        QCOMPARE(acc(g)->child(9 + 1)->text(QAccessible::Name), QString("UNO"));
        QCOMPARE(acc(g)->indexOfChild(acc(g)->child(9 + 1)), 9 + 1);

        TFvcheque lista(nullptr);
        QCOMPARE(columnasLeidas(lista.JvDBGrid1), columnasEnPantalla(lista.JvDBGrid1));
        QCOMPARE(columnasLeidas(lista.JvDBGrid1),
                 (QStringList{"Periodo", "Fecha", "Fecha Envio", "Importe", "Enviado", "Envios", "Ultimo envio"}));
    }

    // Space ticks the row's "Afiliado" box from any cell of the row that takes no typing;
    // the toggle action does the same through assistive technology. Both act as a click: the
    // line goes into editing and the membership rule runs when the salary is left.
    void checkCellFromKeyboardAndAction_data() {
        QTest::addColumn<QString>("desde");
        QTest::addColumn<bool>("conAccion");
        QTest::newRow("espacio en Afiliado") << "afiliado" << false;
        QTest::newRow("espacio en CUIL") << "cuil" << false;
        QTest::newRow("espacio en Nombre") << "nombre" << false;
        QTest::newRow("espacio en Sueldo") << "sueldo" << false;
        QTest::newRow("accion Toggle") << "afiliado" << true;
    }
    void checkCellFromKeyboardAndAction() {
        QFETCH(QString, desde);
        QFETCH(bool, conAccion);
        auto w = hoja();
        memtable::Grid* g = w->JvDBGrid1;
        QVERIFY(!afiliado(w.get(), 0));
        if (conAccion) {
            QAccessibleInterface* cell = acc(g)->tableInterface()->cellAt(0, 2);
            const int toggle = accion(cell, QAccessibleActionInterface::toggleAction());
            QVERIFY(toggle >= 0);
            cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        } else {
            g->setFocus();
            g->setCurrentIndex(g->cell(0, desde));
            QTest::keyClick(g, Qt::Key_Space);
        }
        QVERIFY(afiliado(w.get(), 0));
        QCOMPARE(w->Rxliq->state(), memtable::MemTable::State::Edit);
        QCOMPARE(w->Rxliq->recNo(), 0);
        QVERIFY(!g->activeEditor());
        // The salary left afterwards computes the member's dues (2%).
        g->setFocus();
        g->setCurrentIndex(g->cell(0, "sueldo"));
        QTest::keyClick(g, '1');
        QVERIFY(g->activeEditor());
        QTest::keyClicks(QApplication::focusWidget(), "000");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w->Rxliq->asCurrency(0, rxliq::sueldo), db::Decimal::fromInt(1000));
        QVERIFY(w->Rxliq->asCurrency(0, rxliq::cta_sind) > db::Decimal());
        QVERIFY(afiliado(w.get(), 0));
    }

    // A number typed on an amount cell opens its editor with that first character kept.
    void typingANumberStartsEditingWithIt_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<double>("valor");
        QTest::newRow("sueldo") << "sueldo"
                                << "2500" << 2500.0;
        QTest::newRow("sueldo con coma") << "sueldo"
                                         << "7,5" << 7.5;
        QTest::newRow("servicios") << "servicios"
                                   << "12" << 12.0;
        QTest::newRow("ajustes negativo") << "ajustes"
                                          << "-3" << -3.0;
    }
    void typingANumberStartsEditingWithIt() {
        QFETCH(QString, campo);
        QFETCH(QString, tecleado);
        QFETCH(double, valor);
        auto w = hoja();
        memtable::Grid* g = w->JvDBGrid1;
        g->setFocus();
        g->setCurrentIndex(g->cell(1, campo));
        QTest::keyClick(g, tecleado.at(0).toLatin1());
        QVERIFY(g->activeEditor());
        auto* editor = qobject_cast<QLineEdit*>(g->activeEditor());
        QVERIFY(editor);
        QCOMPARE(editor->text(), tecleado.left(1));
        QTest::keyClicks(editor, tecleado.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        const int f = w->Rxliq->fieldIndex(campo);
        QCOMPARE(w->Rxliq->asCurrency(1, f), db::Decimal::fromDouble(valor));
        QCOMPARE(w->Rxliq->asCurrency(1, rxliq::total),
                 w->Rxliq->asCurrency(1, rxliq::cta_sind) + w->Rxliq->asCurrency(1, rxliq::cont_sol) +
                     w->Rxliq->asCurrency(1, rxliq::servicios) + w->Rxliq->asCurrency(1, rxliq::ajustes));
    }

    // The total boxes under the grids carry names a screen reader reads.
    void totalBoxesHaveNames() {
        auto w = hoja();
        TFliquidacion_2 detalle(nullptr);
        for (QWidget* form : {static_cast<QWidget*>(w.get()), static_cast<QWidget*>(&detalle)}) {
            const struct {
                const char* box;
                const char* name;
            } cases[] = {
                {"FloatEdit1", "Total Cta.Sindical"},
                {"FloatEdit2", "Total Cont.Solidaria"},
                {"FloatEdit3", "Total Servicios"},
                {"FloatEdit5", "Total Ajustes"},
                {"FloatEdit4", "Total"},
            };
            for (const auto& c : cases) {
                auto* box = form->findChild<QWidget*>(c.box);
                QVERIFY2(box, c.box);
                QCOMPARE(acc(box)->text(QAccessible::Name), QString(c.name));
            }
        }
    }

    // Every column title fits its column in the fonts at hand, widths unchanged.
    void columnTitlesFitTheirColumns() {
        auto w = hoja();
        TFliquidacion_2 detalle(nullptr);
        TFvcheque lista(nullptr);
        for (memtable::Grid* g : {w->JvDBGrid1, detalle.JvDBGrid1, lista.JvDBGrid1}) {
            QHeaderView* h = g->horizontalHeader();
            const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            for (const memtable::GridColumn& c : g->columns()) {
                const int logical = static_cast<memtable::MemTable*>(g->model())->fieldIndex(c.field);
                QCOMPARE(h->sectionSize(logical), c.width);
                const QFont f = memtable::fittedTitleFont(h->font(), c.title, c.width, margin);
                QVERIFY2(QFontMetrics(f).horizontalAdvance(c.title) + 2 * margin <= c.width, qPrintable(c.title));
                if (QFontMetrics(h->font()).horizontalAdvance(c.title) + 2 * margin <= c.width)
                    QCOMPARE(f, h->font());  // a title that fits keeps the font
            }
        }
        // A title far too long for any font stops at the smallest size instead of vanishing.
        QFont base = QApplication::font();
        base.setPointSizeF(10);
        const QFont tiny = memtable::fittedTitleFont(base, QString(200, 'W'), 20, 2);
        QCOMPARE(tiny.pointSizeF(), 6.0);
    }

    // "Motivo Baja" is read by its label whatever is chosen; choosing an item through its
    // action changes the list as the mouse does.
    void motivoBajaKeepsItsNameAndTakesChoices() {
        TFlegajos legajos(nullptr);
        auto* combo = legajos.findChild<widgets::ListCombo*>("motivo_baja");
        QVERIFY(combo);
        QAccessibleInterface* i = acc(combo);
        QCOMPARE(i->role(), QAccessible::ComboBox);
        QCOMPARE(i->text(QAccessible::Name), QString("Motivo Baja"));
        QVERIFY(i->childCount() >= 2);
        QSignalSpy activated(combo, &QComboBox::activated);
        for (int item : {1, 0}) {
            QAccessibleInterface* opcion = i->child(item);
            QVERIFY(accion(opcion, QAccessibleActionInterface::pressAction()) >= 0);
            opcion->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QCOMPARE(combo->itemIndex(), item);
            QVERIFY(opcion->state().selected);
            QCOMPARE(i->text(QAccessible::Name), QString("Motivo Baja"));
            QCOMPARE(i->text(QAccessible::Value), combo->itemText(item));
            QCOMPARE(activated.takeLast().value(0).toInt(), item);
        }
    }

    // The list of sent periods and the send window close with Escape and with the "Cerrar"
    // action, like windows with a "Salir" button; the send window's log has a name.
    void windowsWithoutSalirClose_data() {
        QTest::addColumn<QString>("ventana");
        QTest::addColumn<bool>("conAccion");
        QTest::newRow("lista, Escape") << "TFvcheque" << false;
        QTest::newRow("lista, accion") << "TFvcheque" << true;
        QTest::newRow("envio, Escape") << "TFexporta" << false;
        QTest::newRow("envio, accion") << "TFexporta" << true;
        QTest::newRow("localidades, Escape") << "TFlocalidad" << false;
        QTest::newRow("localidades, accion") << "TFlocalidad" << true;
    }
    void windowsWithoutSalirClose() {
        QFETCH(QString, ventana);
        QFETCH(bool, conAccion);
        QPointer<QWidget> w = ventana == "TFvcheque"   ? static_cast<QWidget*>(new TFvcheque(nullptr))
                              : ventana == "TFexporta" ? static_cast<QWidget*>(new TFexporta(nullptr))
                                                       : static_cast<QWidget*>(new TFlocalidad(nullptr));
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        if (auto* memo = w->findChild<QPlainTextEdit*>("Memo1"))
            QCOMPARE(acc(memo)->text(QAccessible::Name), QString("Progreso del envio"));
        if (conAccion) {
            QAccessibleInterface* i = acc(w);
            QVERIFY(accion(i, widgets::closeActionName()) >= 0);
            i->actionInterface()->doAction(widgets::closeActionName());
        } else {
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w.data();
            QTest::keyClick(focus, Qt::Key_Escape);
        }
        QTRY_VERIFY(w.isNull());
    }

    // Help opens at its top (title shown), reads as a document and closes with Escape.
    void helpIsADocumentOpenAtItsTop() {
        const QString file = QString(NORVALIA_SOURCE_DIR) + "/help/ayuda.html";
        QCOMPARE(help::HtmlHelp(nullptr, file, help::HH_DISPLAY_TOC, 0), 1);
        QPointer<QWidget> v = help::currentViewer();
        QVERIFY(v);
        QVERIFY(QTest::qWaitForWindowExposed(v));
        auto* browser = v->findChild<QTextBrowser*>("AyudaTexto");
        QCoreApplication::processEvents();
        QCOMPARE(browser->verticalScrollBar()->value(), 0);
        QAccessibleInterface* doc = acc(browser);
        QCOMPARE(doc->role(), QAccessible::Document);
        QVERIFY(doc->state().readOnly);
        QVERIFY(doc->textInterface());
        QVERIFY(doc->textInterface()->text(0, 60).startsWith("Retenciones NORVALIA"));
        QVERIFY(!doc->text(QAccessible::Name).isEmpty());
        // The help says where the export file really goes.
        QVERIFY(!browser->toPlainText().contains("junto al programa"));
        QVERIFY(browser->toPlainText().contains("carpeta de exportacion configurada"));
        // ...and which keys press the buttons, which are no tab stops.
        QVERIFY(browser->toPlainText().contains("Grabar Legajo Alt+G"));
        QVERIFY(browser->toPlainText().contains("Procesar Alt+P"));
        QApplication::setActiveWindow(v);
        QVERIFY(QTest::qWaitForWindowActive(v));
        QTest::keyClick(browser, Qt::Key_Escape);
        QTRY_VERIFY(v.isNull());
    }

    // The dialogs the windows open from inside themselves, shown as the program shows them:
    // every control a screen reader reaches has a name, and a dialog without a button to leave
    // it closes by the "Cerrar" action.
    void innerDialogsNameTheirControls_data() {
        QTest::addColumn<QString>("abre");
        QTest::addColumn<bool>("cerrarPorAccion");
        QTest::newRow("vista previa de un informe") << "informe" << true;
        QTest::newRow("vista previa pintada") << "pintada" << true;
        QTest::newRow("vista previa de la importacion de sueldos") << "importacion" << false;
    }
    void innerDialogsNameTheirControls() {
        QFETCH(QString, abre);
        QFETCH(bool, cerrarPorAccion);
        QTemporaryDir carpeta;
        QFile archivo(carpeta.filePath(abre == "importacion" ? "sueldos.csv" : "prueba.rep"));
        QVERIFY(archivo.open(QIODevice::WriteOnly));
        archivo.write(abre == "importacion" ? "CUIL;Sueldo\n20-11111111-2;1000\n"
                                            : "page 100 50\ntext 10 10 80 10 left Prueba\n");
        archivo.close();

        bool mostrado = false, cerrado = false;
        QStringList faltan;
        QAccessible::Role rol = QAccessible::NoRole;
        modal::setResponder([&](const modal::Request& r) -> int {
            if (r.kind == modal::Kind::OpenFile) {
                *r.fileName = archivo.fileName();
                return 1;
            }
            if (r.kind != modal::Kind::Dialog) return 0;
            mostrado = true;
            r.dialog->show();
            if (!QTest::qWaitForWindowExposed(r.dialog)) return 0;
            faltan = sinNombre(r.dialog);
            rol = acc(r.dialog)->role();
            if (cerrarPorAccion && accion(acc(r.dialog), widgets::closeActionName()) >= 0) {
                acc(r.dialog)->actionInterface()->doAction(widgets::closeActionName());
                cerrado = QTest::qWaitFor([&] { return !r.dialog->isVisible(); });
            }
            r.dialog->hide();
            return QDialog::Rejected;
        });
        std::unique_ptr<TFliquidacion> w;
        if (abre == "informe") {
            report::setTemplateFolder(carpeta.path());
            QVERIFY(report::run(nullptr, "prueba.rep", "Prueba", {}));
            report::setTemplateFolder(QString());
        } else if (abre == "pintada") {
            report::preview(nullptr, "Prueba", QSizeF(100, 50), [](QPainter&, const QRectF&) {});
        } else {
            w = hoja();
            w->ImportarSueldosClick();
        }
        QVERIFY(mostrado);
        QVERIFY2(faltan.isEmpty(), qPrintable(faltan.join(", ")));
        QCOMPARE(rol, QAccessible::Dialog);  // still read as a dialog
        if (cerrarPorAccion) QVERIFY(cerrado);
    }

    // Every action of the preview's tool bar is on screen when it opens, "Guardar PDF" among
    // them, none behind the bar's overflow arrow.
    void previewOpensWithItsWholeToolBar() {
        QStringList ocultas;
        bool mostrado = false;
        modal::setResponder([&](const modal::Request& r) -> int {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(r.dialog);
            if (!preview) return 0;
            preview->show();
            if (!QTest::qWaitForWindowExposed(preview)) return 0;
            mostrado = true;
            auto* barra = preview->findChild<QToolBar*>();
            for (QAction* a : barra->actions())
                if (a->isVisible() && !a->isSeparator() && !barra->widgetForAction(a)->isVisible())
                    ocultas << (a->text().isEmpty() ? a->objectName() : a->text());
            return QDialog::Rejected;
        });
        report::preview(nullptr, "Prueba", QSizeF(100, 50), [](QPainter&, const QRectF&) {});
        QVERIFY(mostrado);
        QVERIFY2(ocultas.isEmpty(), qPrintable(ocultas.join(", ")));
    }

    // The preview's "Guardar PDF" starts in the export folder and says where the file went.
    void pdfSaveStartsInTheExportFolderAndTellsWhere() {
        QTemporaryDir plantillas;
        QFile rep(plantillas.filePath("prueba.rep"));
        QVERIFY(rep.open(QIODevice::WriteOnly));
        rep.write("page 100 50\ntext 10 10 80 10 left Prueba\n");
        rep.close();
        report::setTemplateFolder(plantillas.path());
        QTemporaryDir exportar;
        report::setPdfFolder(exportar.path());
        const QString pdf = exportar.filePath("salida.pdf");
        QString carpetaInicial;
        modal::setResponder([&](const modal::Request& r) -> int {
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(r.dialog)) {
                if (auto* save = preview->findChild<QAction*>("guardarPdf")) save->trigger();
                return QDialog::Rejected;
            }
            if (auto* files = qobject_cast<QFileDialog*>(r.dialog)) {
                files->setOption(QFileDialog::DontUseNativeDialog);
                carpetaInicial = files->directory().absolutePath();
                files->selectFile(pdf);
                return QDialog::Accepted;
            }
            return 0;
        });
        QVERIFY(report::run(nullptr, "prueba.rep", "Prueba", {}));
        report::setTemplateFolder(QString());
        QCOMPARE(carpetaInicial, QDir(exportar.path()).absolutePath());
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(modal::log().back().kind, modal::Kind::Message);
        QVERIFY2(modal::log().back().text.contains(QDir::toNativeSeparators(pdf)),
                 qPrintable(modal::log().back().text));
        // A folder that does not exist falls back to the home folder.
        report::setPdfFolder(exportar.filePath("no-existe"));
        QCOMPARE(report::pdfFolder(), QDir::homePath());
    }

    // The export folder of the settings is where saving starts in the program.
    void pdfFolderComesFromTheSettings() { QCOMPARE(report::pdfFolder(), Settings::current().exportFolder); }
};

QTEST_MAIN(AccesibilidadTest)
#include "accesibilidad_test.moc"
