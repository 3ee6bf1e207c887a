/*
 * Lists every "enviado" row, newest period first, in a read-only grid and prints the deposit slip
 * of the chosen row. Each amount is kept exactly, as money units in MoneyRole, beside its
 * formatted text, so the slip uses the stored figure rather than the shown text. The transaction
 * timpb is opened and closed around each use rather than held while the window is open. After a
 * successful print, only the Impreso cell of that row is ticked in the grid; the list is not read
 * again.
 */
#include "union/impboleta.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/modulo_database.h"
#include "data/dates.h"
#include "data/money.h"
#include "modal/modal.h"
#include "union/boleta.h"
#include "union/boleta_print.h"

namespace {

QStandardItem* readOnly(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setTextAlignment(align);
    return item;
}

// Shows a fixed check mark for a 0/1 column; the user cannot toggle it.
QStandardItem* flagItem(bool on) {
    auto* item = new QStandardItem;
    item->setEditable(false);
    item->setCheckable(false);
    item->setData(on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    return item;
}

// Day-zero dates show as empty, while the date itself is kept in UserRole.
QStandardItem* dateItem(const QDate& d) {
    auto* item = readOnly(db::isDayZero(d) ? QString() : d.toString(QStringLiteral("dd/MM/yyyy")));
    item->setData(d, Qt::UserRole);
    return item;
}

}  // namespace

TFimpboleta::TFimpboleta(QWidget* parent)
    : QWidget(parent), timpb(DataModule1->ibd1), sqlimpb(DataModule1->ibd1, timpb) {
    setObjectName(QStringLiteral("Fimpboleta"));
    setWindowTitle(QStringLiteral("Impresion Boleta de Deposito"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(534, 319);
    setMinimumSize(534, 319);
    setMaximumSize(534, 325);

    Rxb = new QStandardItemModel(0, ColCount, this);
    Rxb->setObjectName(QStringLiteral("Rxb"));
    const QStringList titles = {QStringLiteral("Periodo"), QStringLiteral("Fecha Liq."), QStringLiteral("Importe"),
                                QStringLiteral("Env."),    QStringLiteral("Fecha Envio"), QStringLiteral("Impreso"),
                                QStringLiteral("Depositado")};
    for (int c = 0; c < ColCount; ++c) {
        auto* header = new QStandardItem(titles[c]);
        header->setTextAlignment(Qt::AlignCenter);
        Rxb->setHorizontalHeaderItem(c, header);
    }

    JvDBGrid1 = new QTableView(this);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setModel(Rxb);
    JvDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JvDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    JvDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    JvDBGrid1->verticalHeader()->setDefaultSectionSize(18);
    JvDBGrid1->verticalHeader()->hide();

    Button1 = new QPushButton(QStringLiteral("Imprimir"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFocusPolicy(Qt::ClickFocus);
    Button2 = new QPushButton(QStringLiteral("Salir"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFocusPolicy(Qt::ClickFocus);
    connect(Button1, &QPushButton::clicked, this, &TFimpboleta::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFimpboleta::Button2Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 8);
    layout->addWidget(JvDBGrid1);
    layout->addLayout(buttons);

    FormCreate();

    // The widths are those of the original 8-point Tahoma grid; where the font at hand is
    // wider, a column grows so that its title and every value (the period above all) show whole.
    const int widths[ColCount] = {48, 71, 102, 32, 74, 48, 93};
    for (int c = 0; c < ColCount; ++c) {
        JvDBGrid1->resizeColumnToContents(c);
        JvDBGrid1->setColumnWidth(c, std::max(widths[c], JvDBGrid1->columnWidth(c)));
    }
}

TFimpboleta::~TFimpboleta() = default;

// Fills the grid from scratch and ends the transaction after reading; the first row, being the
// latest period, becomes current.
void TFimpboleta::FormCreate() {
    timpb.setActive(true);
    sqlimpb.setSql(QStringLiteral("select * from \"enviado\" order by \"periodo\" DESC"));
    sqlimpb.execute();
    while (!sqlimpb.eof()) {
        const db::Money importe = sqlimpb.field(QStringLiteral("importe")).asMoney();
        auto* amount = readOnly(boleta::formatImporte(importe), Qt::AlignRight | Qt::AlignVCenter);
        // The amount's units go in MoneyRole so that Button1Click can rebuild the exact db::Money
        // with fromUnits.
        amount->setData(QVariant::fromValue<qlonglong>(importe.units()), MoneyRole);
        Rxb->appendRow({
            readOnly(boleta::periodoListado(sqlimpb.field(QStringLiteral("periodo")).asString())),
            dateItem(sqlimpb.field(QStringLiteral("fecha_liq")).asDate()),
            amount,
            flagItem(sqlimpb.field(QStringLiteral("enviado")).asInteger() != 0),
            dateItem(sqlimpb.field(QStringLiteral("fecha_envio")).asDate()),
            flagItem(sqlimpb.field(QStringLiteral("impresion")).asInteger() != 0),
            flagItem(sqlimpb.field(QStringLiteral("depositado")).asInteger() != 0),
        });
        sqlimpb.next();
    }
    sqlimpb.close();
    timpb.setActive(false);
    if (Rxb->rowCount() > 0) JvDBGrid1->setCurrentIndex(Rxb->index(0, ColPeriodo));
}

// Needs a current row whose period text is not blank; otherwise it does nothing.
void TFimpboleta::Button1Click() {
    const int row = JvDBGrid1->currentIndex().row();
    const QString listado = row < 0 ? QString() : Rxb->item(row, ColPeriodo)->text();
    if (listado.trimmed().isEmpty()) return;
    const db::Money importe = db::Money::fromUnits(Rxb->item(row, ColImporte)->data(MoneyRole).toLongLong());

    {
        // RollbackOnExit ends the transaction on every way out of this block, including the early
        // returns.
        db::RollbackOnExit fin(timpb);
        timpb.setActive(true);
        sqlimpb.setSql(QStringLiteral("select * from \"empresa\""));
        sqlimpb.execute();
        // The transaction is closed before the message, so it is not held while the modal box
        // waits.
        if (sqlimpb.recordCount() == 0) {
            // Without the company's CUIT the slip's bar code would be useless to the bank.
            sqlimpb.close();
            timpb.setActive(false);
            modal::message(this, faltaEmpresaTexto());
            return;
        }
        // Only the first row of "empresa" is used.
        const QString razon = sqlimpb.field(QStringLiteral("nombre")).asString();
        const QString cuit = sqlimpb.field(QStringLiteral("cuit")).asString();
        sqlimpb.close();

        const boleta::Boleta b = boleta::desdeVentana(razon, cuit, listado, importe);
        // The period argument is built from the first two and last two characters of the listed
        // text. A false result leaves the Impreso cell unchanged.
        if (!imprimirYMarcar(this, timpb, b, listado.left(2) + listado.right(2))) return;
    }
    Rxb->item(row, ColImpreso)->setData(Qt::Checked, Qt::CheckStateRole);
}

void TFimpboleta::Button2Click() { close(); }
