/*
 * The slip window, plus the grid helpers it shares with the send window. The helpers build a
 * read-only model of seven columns, where amounts keep exact units in MoneyRole and dates keep
 * their QDate in UserRole beside the shown text; periodoDeFila and importeDeFila read a row back.
 * On opening, the window reads periods on timpb, passes them through the deposited marking, then
 * fills the grid. Imprimir reads the company row and lets a late slip take its own path. Otherwise
 * it prints and marks the period and commits, then ticks the row's Impreso flag.
 */
#include "boletas/impboleta.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>

#include "core/modulo_database.h"
#include "data/dates.h"
#include "data/money.h"
#include "modal/modal.h"
#include "reglas/boleta.h"
#include "boletas/boleta_atrasada.h"
#include "boletas/boleta_datos.h"
#include "boletas/boleta_print.h"
#include "vencimientos/vencimientos_datos.h"
#include "widgets/botonera.h"

namespace {

QStandardItem* readOnly(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setTextAlignment(align);
    return item;
}

QStandardItem* flagItem(bool on) {
    auto* item = new QStandardItem;
    item->setEditable(false);
    // Not checkable, so the box only shows the flag and a click cannot toggle it.
    item->setCheckable(false);
    item->setData(on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    return item;
}

QStandardItem* dateItem(const QDate& d) {
    // A date that db::isDayZero accepts shows as an empty cell; the QDate itself is kept in
    // UserRole either way.
    auto* item = readOnly(db::isDayZero(d) ? QString() : d.toString(QStringLiteral("dd/MM/yyyy")));
    item->setData(d, Qt::UserRole);
    return item;
}

}  // namespace

QStandardItemModel* TFimpboleta::crearRxb(QObject* parent) {
    auto* rxb = new QStandardItemModel(0, ColCount, parent);
    rxb->setObjectName(QStringLiteral("Rxb"));
    const QStringList titles = {QStringLiteral("Periodo"),   QStringLiteral("Fecha Liq."),  QStringLiteral("Importe"),
                                QStringLiteral("Env."),      QStringLiteral("Fecha Envio"), QStringLiteral("Impreso"),
                                QStringLiteral("Depositado")};
    for (int c = 0; c < ColCount; ++c) {
        auto* header = new QStandardItem(titles[c]);
        header->setTextAlignment(Qt::AlignCenter);
        rxb->setHorizontalHeaderItem(c, header);
    }
    return rxb;
}

void TFimpboleta::llenarRxb(QStandardItemModel* rxb, const std::vector<tablas::Enviado>& periodos) {
    // A flag or amount without a value reads as 0.
    const auto marca = [](const std::optional<qint64>& v) { return v.value_or(0) != 0; };
    for (const tablas::Enviado& p : periodos) {
        const db::Money importe = p.importe.value_or(db::Money());
        auto* amount = readOnly(boleta::formatImporte(importe), Qt::AlignRight | Qt::AlignVCenter);
        // The exact units are kept beside the formatted text, so importeDeFila never parses the
        // display string.
        amount->setData(QVariant::fromValue<qlonglong>(importe.units()), MoneyRole);
        rxb->appendRow({
            readOnly(boleta::periodoListado(p.periodo)),
            dateItem(p.fecha_liq),
            amount,
            flagItem(marca(p.enviado)),
            dateItem(p.fecha_envio),
            flagItem(marca(p.impresion)),
            flagItem(marca(p.depositado)),
        });
    }
}

QTableView* TFimpboleta::crearGrilla(QWidget* parent, QStandardItemModel* rxb) {
    auto* grid = new QTableView(parent);
    grid->setModel(rxb);
    widgets::listaDeLectura(grid);
    grid->verticalHeader()->setDefaultSectionSize(18);
    return grid;
}

void TFimpboleta::ajustarColumnas(QTableView* grid) {
    // The widths are those of the original 8-point Tahoma grid; where the font at hand is
    // wider, a column grows so that its title and every value (the period above all) show whole.
    const int widths[ColCount] = {48, 71, 102, 32, 74, 48, 93};
    for (int c = 0; c < ColCount; ++c) {
        // Each column is first fitted to its title and values, and the larger of that and the
        // fixed width is kept. For example, a period needing 60 pixels widens column 0 from 48 to
        // 60, while one needing 40 stays at 48.
        grid->resizeColumnToContents(c);
        grid->setColumnWidth(c, std::max(widths[c], grid->columnWidth(c)));
    }
}

QString TFimpboleta::periodoDeFila(const QStandardItemModel* rxb, int row) {
    // A row of -1 (no current index) or past the end gives an empty period, which both click
    // handlers treat as nothing to do.
    return row < 0 || row >= rxb->rowCount() ? QString() : rxb->item(row, ColPeriodo)->text();
}

db::Money TFimpboleta::importeDeFila(const QStandardItemModel* rxb, int row) {
    if (row < 0 || row >= rxb->rowCount()) return db::Money();
    // Rebuilds the amount from the units llenarRxb stored, not from the shown text.
    return db::Money::fromUnits(rxb->item(row, ColImporte)->data(MoneyRole).toLongLong());
}

TFimpboleta::TFimpboleta(QWidget* parent) : QWidget(parent), timpb(DataModule1->ibd1) {
    setObjectName(QStringLiteral("Fimpboleta"));
    setWindowTitle(QStringLiteral("Impresion Boleta de Deposito"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(534, 319);
    setMinimumSize(534, 319);
    setMaximumSize(534, 325);

    Rxb = crearRxb(this);
    JvDBGrid1 = crearGrilla(this, Rxb);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));

    const auto botones = widgets::disponerLista(
        this, JvDBGrid1, nullptr,
        {{QStringLiteral("Imprimir"), QStringLiteral("Button1"), QKeySequence(Qt::ALT | Qt::Key_I)},
         {QStringLiteral("Salir"), QStringLiteral("Button2"), QKeySequence(Qt::ALT | Qt::Key_S)}});
    Button1 = botones[0];
    Button2 = botones[1];
    for (QPushButton* b : botones) b->setFocusPolicy(Qt::ClickFocus);
    connect(Button1, &QPushButton::clicked, this, &TFimpboleta::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFimpboleta::Button2Click);

    FormCreate();
    ajustarColumnas(JvDBGrid1);
}

TFimpboleta::~TFimpboleta() = default;

void TFimpboleta::FormCreate() {
    std::vector<tablas::Enviado> periodos = boleta_datos::leerPeriodos(timpb);
    // periodos goes to marcarDepositados before the grid is filled, so the Depositado column shows
    // any change it makes.
    vencimientos_datos::marcarDepositados(timpb, periodos);
    llenarRxb(Rxb, periodos);
    if (Rxb->rowCount() > 0) JvDBGrid1->setCurrentIndex(Rxb->index(0, ColPeriodo));
}

void TFimpboleta::Button1Click() {
    const int row = JvDBGrid1->currentIndex().row();
    const QString listado = periodoDeFila(Rxb, row);
    if (listado.trimmed().isEmpty()) return;
    // The amount is taken from the grid row, not read again from the table.
    const db::Money importe = importeDeFila(Rxb, row);

    {
        db::UnitOfWork impresion(timpb);
        const std::optional<tablas::Empresa> empresa = boleta_datos::leerEmpresa(timpb);
        if (!empresa) {
            // Without the company's CUIT the slip's bar code would be useless to the bank.
            impresion.rollback();
            modal::message(this, faltaEmpresaTexto());
            return;
        }
        // There are three outcomes. Nothing means the normal print follows. false means the late
        // path stopped, and the row stays unticked. true means the late path printed, and the row
        // is ticked. The date is hoy when set, otherwise today.
        const std::optional<bool> atrasada = boleta_atrasada::imprimirSiVencida(
            this, timpb, empresa->nombre, empresa->cuit, listado, importe, hoy.isValid() ? hoy : QDate::currentDate());
        if (atrasada && !*atrasada) return;
        if (!atrasada) {
            const boleta::Boleta b = boleta::desdeVentana(empresa->nombre, empresa->cuit, listado, importe);
            // The period goes back to mmaa ("03/2024" gives "0324"), the key under which
            // imprimirYMarcar marks it.
            if (!imprimirYMarcar(this, timpb, b, listado.left(2) + listado.right(2))) return;
            // Committed only after the report ran and the period was marked.
            impresion.commit();
        }
    }
    // Ticks Impreso in place instead of reloading; this is reached only after a normal print or a
    // late path that answered true.
    Rxb->item(row, ColImpreso)->setData(Qt::Checked, Qt::CheckStateRole);
}

void TFimpboleta::Button2Click() { close(); }
