/*
 * Shows one saved period read-only: the caller puts the period into periodo and passes its stored
 * lines to mostrarLineas, which fills the in-memory table Rxliq behind the grid and adds each line
 * into totales_ for the total boxes. Export and the sendings history act on that state afterwards:
 * the export writes lineas_ and totales_ as they were last shown, and the history opens for
 * whatever period periodo holds. Nothing here writes to the database.
 */
#include "settlement/liquidacion_2.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "reglas/cuil.h"
#include "core/modulo_database.h"
#include "data/transaction.h"
#include "plataforma/archivo_privado.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "report/report.h"
#include "settlement/hoja_medidas.h"
#include "settlement/planilla.h"
#include "settlement/rxliq.h"
#include "historial/historial_ventana.h"
#include "widgets/atajos.h"

TFliquidacion_2::TFliquidacion_2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Fliquidacion_2"));
    setWindowTitle(QStringLiteral("Liquidacion"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(784, 317);
    // A period's lines can be read at any size: the dialog may be enlarged and maximised.
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    // periodo is never typed into; this file only reads it, for the history, the file name and the
    // messages.
    Label1 = new QLabel(QStringLiteral("Periodo"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(26, 7);
    periodo = new QLineEdit(this);
    periodo->setObjectName(QStringLiteral("periodo"));
    periodo->setGeometry(68, 4, 40, 21);
    periodo->setMaxLength(4);
    periodo->setReadOnly(true);
    periodo->setFocusPolicy(Qt::NoFocus);
    Label1->setBuddy(periodo);

    // The table's fields come from camposRxliq, so the column names given to the grid below and
    // the rxliq:: keys used in mostrarLineas must be among them.
    Rxliq = new memtable::MemTable(settlement::camposRxliq(), this);
    Rxliq->setObjectName(QStringLiteral("Rxliq"));

    JvDBGrid1 = new memtable::Grid(this);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setGeometry(2, 31, 774, 228);
    JvDBGrid1->setRowHeights(17, 17);
    JvDBGrid1->setTable(Rxliq);
    const Qt::Alignment centro = Qt::AlignHCenter | Qt::AlignVCenter;
    const Qt::Alignment izquierda = Qt::AlignLeft | Qt::AlignVCenter;
    // Nothing typed here would be summed or stored: every column is read-only.
    JvDBGrid1->setColumns({
        {QStringLiteral("cuil"), QStringLiteral("CUIL"), 93, true, centro, nullptr, {}},
        {QStringLiteral("nombre"), QStringLiteral("Nombre"), 184, true, centro, nullptr, {}},
        {QStringLiteral("afiliado"), QStringLiteral("Afiliado"), 36, true, izquierda, nullptr, {}},
        {QStringLiteral("sueldo"), QStringLiteral("Sueldo"), 89, true, centro, nullptr, {}},
        {QStringLiteral("cta_sind"), QStringLiteral("Cta.Sindical"), 66, true, centro, nullptr, {}},
        {QStringLiteral("cont_sol"), QStringLiteral("Cont.Solidaria"), 73, true, centro, nullptr, {}},
        {QStringLiteral("servicios"), QStringLiteral("Servicios"), 49, true, centro, nullptr, {}},
        {QStringLiteral("ajustes"), QStringLiteral("Ajustes"), 61, true, centro, nullptr, {}},
        {QStringLiteral("total"), QStringLiteral("Total"), 74, true, centro, nullptr, {}},
    });

    // Each pair is an x position and a width, one per box, placed under the grid's amount columns.
    // The FloatEdit names are kept as aliases of the boxes; note that FloatEdit5 is the
    // adjustments box and FloatEdit4 the total.
    cajas_ = settlement::crearCajasTotales(this, {{389, 70}, {466, 71}, {544, 65}, {616, 68}, {691, 78}});
    FloatEdit1 = cajas_.cuotaSindical;
    FloatEdit2 = cajas_.contribucionSolidaria;
    FloatEdit3 = cajas_.servicios;
    FloatEdit5 = cajas_.ajustes;
    FloatEdit4 = cajas_.total;

    Button1 = new QPushButton(QStringLiteral("Salir"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(68, 284, 128, 25);
    Button1->setFocusPolicy(Qt::ClickFocus);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TFliquidacion_2::Button1Click);

    ExportarPlanilla = new QPushButton(QStringLiteral("Exportar planilla..."), this);
    ExportarPlanilla->setObjectName(QStringLiteral("ExportarPlanilla"));
    ExportarPlanilla->setGeometry(210, 284, 128, 25);
    ExportarPlanilla->setFocusPolicy(Qt::ClickFocus);
    ExportarPlanilla->setAutoDefault(false);
    connect(ExportarPlanilla, &QPushButton::clicked, this, &TFliquidacion_2::ExportarPlanillaClick);
    HistorialEnvios = new QPushButton(QStringLiteral("Historial de envios..."), this);
    HistorialEnvios->setObjectName(QStringLiteral("HistorialEnvios"));
    HistorialEnvios->setGeometry(352, 284, 128, 25);
    HistorialEnvios->setFocusPolicy(Qt::ClickFocus);
    HistorialEnvios->setAutoDefault(false);
    connect(HistorialEnvios, &QPushButton::clicked, this, &TFliquidacion_2::HistorialEnviosClick);
    widgets::atajo(this, Button1, QKeySequence(Qt::ALT | Qt::Key_S));
    widgets::atajo(this, ExportarPlanilla, QKeySequence(Qt::ALT | Qt::Key_E));
    widgets::atajo(this, HistorialEnvios, QKeySequence(Qt::ALT | Qt::Key_H));
    settlement::medidasDeHoja(this, JvDBGrid1, cajas_, {Button1, ExportarPlanilla, HistorialEnvios});
}

void TFliquidacion_2::HistorialEnviosClick() {
    // The window borrows this transaction; ventana is declared after tr, so it is destroyed first,
    // when the method returns, and never outlives the transaction it was given.
    db::Transaction tr(DataModule1->ibd1, db::TransactionOptions::concurrency());
    std::unique_ptr<TFhistorial> ventana(new TFhistorial(tr, periodo->text(), this));
    modal::exec(ventana.get());
}

void TFliquidacion_2::mostrarLineas(const std::vector<settlement::LineaGuardada>& lineas) {
    using namespace settlement;
    // Kept so the export writes exactly the lines on screen, with their unrounded amounts rather
    // than the grid's text.
    lineas_ = lineas;
    {
        // The rows are appended and posted while sr is alive; the table's controls are enabled
        // again when the block closes, before the boxes are filled.
        memtable::ControlsDisabled sr(Rxliq);
        Rxliq->clear();
        for (const LineaGuardada& l : lineas) {
            // The row's total comes from reglas::totalLinea over the line's amounts, not from the
            // cells just written.
            const db::Money total = l.total();
            const int r = Rxliq->append();
            Rxliq->setValue(r, rxliq::cuil, cuil::toShown(l.cuil));
            Rxliq->setValue(r, rxliq::nombre, l.nombre);
            Rxliq->setValue(r, rxliq::afiliado, l.afiliado);
            for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
                Rxliq->setValue(r, camposImportes()[i], QVariant::fromValue(l.importes[i]));
            Rxliq->setValue(r, rxliq::total, QVariant::fromValue(total));
            // totales_ is only added to here and never cleared, so the boxes show the sum of every
            // line passed in since the dialog was built.
            sumarLinea(l);
            Rxliq->post();
        }
        // Leaves the grid on the first line; with no lines the table is simply empty and the boxes
        // show whatever totales_ holds.
        Rxliq->first();
    }
    mostrarTotales();
}

void TFliquidacion_2::sumarLinea(const settlement::LineaGuardada& l) { totales_.agregar(l.importes); }

void TFliquidacion_2::mostrarTotales() { cajas_.mostrar(totales_); }

void TFliquidacion_2::Button1Click() { accept(); }

void TFliquidacion_2::ExportarPlanillaClick() {
    // Beside the program's other documents (the export folder), like the PDFs.
    // An Excel workbook opens right in any spreadsheet; the CSV stays for whoever asks for it.
    const QString sugerido =
        QDir(report::pdfFolder()).filePath(QStringLiteral("liquidacion_%1.xlsx").arg(periodo->text()));
    // An empty name means the user closed the dialog, and nothing is built or written.
    const QString archivo = modal::saveFileName(this, QStringLiteral("Exportar planilla"), sugerido,
                                                QStringLiteral("Planilla de Excel (*.xlsx);;Planilla CSV (*.csv)"));
    if (archivo.isEmpty()) return;
    // Only a name ending in .csv, in any case, gives the CSV; any other ending, such as
    // liquidacion_0119.txt, receives the Excel bytes.
    const bool csv = archivo.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    // Salaries are personal data: readable by their owner only, never written through a link.
    try {
        const QByteArray datos =
            csv ? settlement::planillaCsv(lineas_, totales_) : settlement::planillaXlsx(lineas_, totales_);
        // An empty result means the workbook could not be built or read back; turning it into a
        // DbError sends it through the same message as a failed write, and no file is created.
        if (datos.isEmpty()) throw db::DbError(QStringLiteral("No se pudo armar la planilla."));
        db::conErrorDeDatos([&] { privado::escribirArchivo(archivo, datos); });
    } catch (const db::DbError& e) {
        modal::error(this,
                     QStringLiteral("No se pudo grabar la planilla en %1.\n%2").arg(archivo, db::textoParaUsuario(e)));
        return;
    }
    // Reached only when both the build and the write succeeded.
    modal::message(this, QStringLiteral("La planilla del periodo %1 se grabo en %2").arg(periodo->text(), archivo));
}
