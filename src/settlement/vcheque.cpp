#include "settlement/vcheque.h"

#include <QLineEdit>
#include <memory>

#include "core/cuil.h"
#include "core/modulo_database.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "settlement/liquidacion_2.h"
#include "settlement/retenciones.h"
#include "settlement/rxliq.h"

using namespace settlement;

TFvcheque::TFvcheque(QWidget* parent)
    : QWidget(parent),
      tvcc(DataModule1->ibd1, db::Transaction::concurrency()),
      sqltvcc(DataModule1->ibd1, tvcc) {
    setObjectName(QStringLiteral("Fvcheque"));
    setWindowTitle(QStringLiteral("Liquidaciones enviadas a NORVALIA"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(442, 297);
    setMinimumSize(442, 297);
    setMaximumSize(450, 304);

    using memtable::FieldType;
    const QString dia = QStringLiteral("dd/MM/yyyy");
    rx1 = new memtable::MemTable({{QStringLiteral("fecha"), FieldType::Date, 0, dia},
                                  {QStringLiteral("periodo"), FieldType::Text, 20},
                                  {QStringLiteral("fecha_liq"), FieldType::Date, 0, dia},
                                  {QStringLiteral("importe"), FieldType::Currency, 0, QStringLiteral("###,##0.00")},
                                  {QStringLiteral("enciado"), FieldType::Boolean}},
                                 this);
    rx1->setObjectName(QStringLiteral("rx1"));

    JvDBGrid1 = new memtable::Grid(this);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setGeometry(8, 8, 426, 280);
    JvDBGrid1->setRowHeights(17, 17);
    JvDBGrid1->setTable(rx1);
    const Qt::Alignment centro = Qt::AlignHCenter | Qt::AlignVCenter;
    JvDBGrid1->setColumns({
        {QStringLiteral("periodo"), QStringLiteral("Periodo"), 60, true, centro, nullptr, {}},
        {QStringLiteral("fecha"), QStringLiteral("Fecha"), 85, true, centro, nullptr, {}},
        {QStringLiteral("fecha_liq"), QStringLiteral("Fecha Envio"), 84, true, centro, nullptr, {}},
        {QStringLiteral("importe"), QStringLiteral("Importe"), 102, true, centro, nullptr, {}},
        {QStringLiteral("enciado"), QStringLiteral("Enviado"), 64, true, centro, nullptr, {}},
    });
    connect(JvDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { JvDBGrid1DblClick(); });

    FormCreate();
}

TFvcheque::~TFvcheque() {
    const db::RollbackOnExit fin(tvcc);
}

void TFvcheque::FormCreate() {
    db::RollbackOnExit fin(tvcc);
    tvcc.setActive(true);
    {
        memtable::ControlsDisabled sr(rx1);
        sqltvcc.setSql(QStringLiteral("select * from \"enviado\" order by \"fecha_envio\" DESC "));
        sqltvcc.execute();
        while (!sqltvcc.eof()) {
            const int r = rx1->append();
            rx1->setValue(r, fecha, sqltvcc.field(QStringLiteral("fecha_liq")).asDate());
            rx1->setValue(r, periodo, sqltvcc.field(QStringLiteral("periodo")).asString());
            rx1->setValue(r, fecha_liq, sqltvcc.field(QStringLiteral("fecha_envio")).asDate());
            rx1->setValue(r, importe, sqltvcc.field(QStringLiteral("importe")).asMoney().toDouble());
            rx1->setValue(r, enciado, sqltvcc.field(QStringLiteral("enviado")).asInteger() == 1);
            rx1->post();
            sqltvcc.next();
        }
        sqltvcc.close();
        rx1->first();
    }
    tvcc.setActive(false);
}

void TFvcheque::JvDBGrid1DblClick() {
    if (rx1->recNo() < 0) return;
    const QString p = rx1->asString(rx1->recNo(), periodo);
    if (p.isEmpty()) return;

    // The opener frees the detail, also when an error passes.
    std::unique_ptr<TFliquidacion_2> detalle(new TFliquidacion_2(this));
    detalle->Rxliq->clear();
    detalle->periodo->setText(p);
    {
        db::RollbackOnExit fin(tvcc);
        memtable::MemTable* lineas = detalle->Rxliq;
        memtable::ControlsDisabled sr(lineas);
        tvcc.setActive(true);
        sqltvcc.clear();
        sqltvcc.add(QStringLiteral("select lq.*,l.\"nombre\",l.\"afiliado\" from \"liquidacion\" lq "));
        sqltvcc.add(QStringLiteral("left join \"legajos\" l on l.\"cuil\" = lq.\"cuil\" "));
        sqltvcc.add(QStringLiteral("where lq.\"periodo\" = :p order by lq.\"cuil\""));
        sqltvcc.setString(QStringLiteral("p"), p);
        sqltvcc.execute();
        while (!sqltvcc.eof()) {
            const db::Money cs = sqltvcc.field(QStringLiteral("cuota_sindical")).asMoney();
            const db::Money csol = sqltvcc.field(QStringLiteral("contribucion_solidaria")).asMoney();
            const db::Money serv = sqltvcc.field(QStringLiteral("servicios")).asMoney();
            const db::Money aj = sqltvcc.field(QStringLiteral("ajustes")).asMoney();
            const db::Money total = totalLinea(cs, csol, serv, aj);
            const int r = lineas->append();
            lineas->setValue(r, rxliq::cuil, cuil::toShown(sqltvcc.field(QStringLiteral("cuil")).asString()));
            lineas->setValue(r, rxliq::nombre, sqltvcc.field(QStringLiteral("nombre")).asString());
            lineas->setValue(r, rxliq::afiliado, sqltvcc.field(QStringLiteral("afiliado")).asInteger() == 1);
            lineas->setValue(r, rxliq::sueldo, sqltvcc.field(QStringLiteral("sueldo")).asMoney().toDouble());
            lineas->setValue(r, rxliq::cta_sind, cs.toDouble());
            lineas->setValue(r, rxliq::cont_sol, csol.toDouble());
            lineas->setValue(r, rxliq::servicios, serv.toDouble());
            lineas->setValue(r, rxliq::ajustes, aj.toDouble());
            lineas->setValue(r, rxliq::total, total.toDouble());
            detalle->sumarLinea(cs.toDouble(), csol.toDouble(), serv.toDouble(), aj.toDouble(), total.toDouble());
            lineas->post();
            sqltvcc.next();
        }
        sqltvcc.close();
        lineas->first();
        tvcc.setActive(false);
    }
    detalle->mostrarTotales();

    detalle_ = detalle.get();
    try {
        modal::exec(detalle.get());
    } catch (...) {
        detalle_ = nullptr;
        throw;
    }
    detalle_ = nullptr;
}
