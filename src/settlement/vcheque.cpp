/*
 * Shows the saved periods in a grid and opens the detail of a chosen one. The constructor builds
 * the in-memory table rx1 and its grid, then FormCreate fills rx1 from leerPeriodos and the
 * send-history summary, one row per period. Every read goes through the window's own transaction
 * tvcc, both the list and each detail. A double click, or Enter through eventFilter, reaches
 * JvDBGrid1DblClick, which reads the period's lines and shows TFliquidacion_2 modally. detalle_
 * points at that detail only while it is shown.
 */
#include "settlement/vcheque.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <map>
#include <memory>

#include "reglas/cuil.h"
#include "core/modulo_database.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "settlement/liquidacion_2.h"
#include "settlement/liquidacion_datos.h"
#include "historial/historial_datos.h"
#include "widgets/anclas.h"
#include "widgets/closable.h"

using namespace settlement;

// tvcc is opened with concurrency options on DataModule1->ibd1 and serves every later read of this
// window.
TFvcheque::TFvcheque(QWidget* parent)
    : QWidget(parent), tvcc(DataModule1->ibd1, db::TransactionOptions::concurrency()) {
    setObjectName(QStringLiteral("Fvcheque"));
    setWindowTitle(QStringLiteral("Liquidaciones enviadas a NORVALIA"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(442, 297);

    using memtable::FieldType;
    const QString dia = QStringLiteral("dd/MM/yyyy");
    // The fields go in the order of enum Campo, since setValue and asString address them by that
    // position; a field added here needs its place in the enum too.
    rx1 = new memtable::MemTable({{QStringLiteral("fecha"), FieldType::Date, 0, dia},
                                  {QStringLiteral("periodo"), FieldType::Text, 20},
                                  {QStringLiteral("fecha_liq"), FieldType::Date, 0, dia},
                                  {QStringLiteral("importe"), FieldType::Currency, 0, QStringLiteral("###,##0.00")},
                                  {QStringLiteral("enciado"), FieldType::Boolean},
                                  {QStringLiteral("envios"), FieldType::Text, 20},
                                  {QStringLiteral("ultimo_envio"), FieldType::Text, 20}},
                                 this);
    rx1->setObjectName(QStringLiteral("rx1"));

    JvDBGrid1 = new memtable::Grid(this);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setGeometry(8, 8, 426, 280);
    JvDBGrid1->setRowHeights(17, 17);
    JvDBGrid1->setTable(rx1);
    const Qt::Alignment centro = Qt::AlignHCenter | Qt::AlignVCenter;
    // Each column is tied to its field by name, so the on-screen order can differ from rx1's.
    JvDBGrid1->setColumns({
        {QStringLiteral("periodo"), QStringLiteral("Periodo"), 60, true, centro, nullptr, {}},
        {QStringLiteral("fecha"), QStringLiteral("Fecha"), 85, true, centro, nullptr, {}},
        {QStringLiteral("fecha_liq"), QStringLiteral("Fecha Envio"), 84, true, centro, nullptr, {}},
        {QStringLiteral("importe"), QStringLiteral("Importe"), 102, true, centro, nullptr, {}},
        {QStringLiteral("enciado"), QStringLiteral("Enviado"), 64, true, centro, nullptr, {}},
        {QStringLiteral("envios"), QStringLiteral("Envios"), 80, true, centro, nullptr, {}},
        {QStringLiteral("ultimo_envio"), QStringLiteral("Ultimo envio"), 110, true, centro, nullptr, {}},
    });
    // Amounts of today's size show whole; the list opens as wide as its columns and may grow.
    JvDBGrid1->ensancharImportes({QStringLiteral("importe")});
    // If anchoCompleto() reports 450 while the grid is 426 wide, grid and window both grow by 24;
    // a smaller value is held at 0, so nothing ever shrinks.
    const int crece = std::max(0, JvDBGrid1->anchoCompleto() - JvDBGrid1->width());
    JvDBGrid1->resize(JvDBGrid1->width() + crece, JvDBGrid1->height());
    resize(width() + crece, height());
    widgets::anclar(this, {JvDBGrid1}, {});
    connect(JvDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { JvDBGrid1DblClick(); });
    // The filter lets eventFilter see the grid's key presses before the grid does.
    JvDBGrid1->installEventFilter(this);
    JvDBGrid1->setAccessibleDescription(QStringLiteral("Doble clic o Enter: ver las lineas del periodo"));
    widgets::closeOnEscape(this);

    // Runs last because it fills rx1, which must already exist and be bound to the grid.
    FormCreate();
}

// The guard is built on tvcc as the window goes, so the transaction is ended through
// db::RollbackOnExit.
TFvcheque::~TFvcheque() { const db::RollbackOnExit fin(tvcc); }

void TFvcheque::FormCreate() {
    const std::vector<PeriodoGuardado> periodos = leerPeriodos(tvcc);
    std::map<QString, historial_envios::Resumen> historia;
    {
        // The unit of work is scoped so that it ends before rx1 is filled.
        const db::UnitOfWork lectura(tvcc);
        historia = historial::resumenPorPeriodo(tvcc);
    }
    // rx1's controls stay disabled while sr lives, which covers the whole bulk fill.
    memtable::ControlsDisabled sr(rx1);
    for (const PeriodoGuardado& g : periodos) {
        const int r = rx1->append();
        rx1->setValue(r, fecha, g.fechaLiq);
        rx1->setValue(r, periodo, g.periodo);
        rx1->setValue(r, fecha_liq, g.fechaEnvio);
        rx1->setValue(r, importe, QVariant::fromValue(g.importe));
        rx1->setValue(r, enciado, g.enviado);
        const auto h = historia.find(g.periodo);
        // A period with no history passes nullptr, and the texts then rest on the sent flag alone.
        const historial_envios::Resumen* resumen = h == historia.end() ? nullptr : &h->second;
        rx1->setValue(r, envios, historial::textoEnvios(g.enviado, resumen));
        rx1->setValue(r, ultimo_envio, historial::textoUltimoEnvio(g.enviado, resumen));
        rx1->post();
    }
    // Leaves the cursor on the first period, so Enter works at once.
    rx1->first();
}

// Enter on the list opens the period under the cursor as the double click does: without it the
// detail could not be reached from the keyboard nor by a screen reader's user.
bool TFvcheque::eventFilter(QObject* watched, QEvent* event) {
    if (watched == JvDBGrid1 && event->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(event);
        // Only Return, or Enter on the keypad, with no other modifier: masking out KeypadModifier
        // lets keypad Enter through, while Shift+Enter reaches the grid as usual.
        if ((tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) &&
            !(tecla->modifiers() & ~Qt::KeypadModifier)) {
            JvDBGrid1DblClick();
            // Returning true consumes the key, so the grid does not act on it too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFvcheque::JvDBGrid1DblClick() {
    // An empty list gives a negative recNo, and nothing opens.
    if (rx1->recNo() < 0) return;
    const QString p = rx1->asString(rx1->recNo(), periodo);
    if (p.isEmpty()) return;

    // The opener frees the detail, also when an error passes.
    std::unique_ptr<TFliquidacion_2> detalle(new TFliquidacion_2(this));
    detalle->periodo->setText(p);
    // The lines are read through tvcc, the same transaction as the list.
    detalle->mostrarLineas(leerLineas(tvcc, p));

    // detalle_ is set only for the modal run and cleared on both exits. The unique_ptr frees the
    // detail when this method returns, so detalleAbierto() never sees a freed window.
    detalle_ = detalle.get();
    try {
        modal::exec(detalle.get());
    } catch (...) {
        detalle_ = nullptr;
        throw;
    }
    detalle_ = nullptr;
}
