/*
 * Edits the interest-rate table. leerTasas loads the rows into filas_, and the grid's rows are
 * built in the same order, so a grid row number indexes filas_. Choosing a row copies it into the
 * three fields. Grabar checks the fields and saves them with grabarTasa, Borrar deletes the chosen
 * row's start day with borrarTasa, and each success reloads everything through FormCreate. A
 * database error is shown and leaves the list as it was.
 */
#include "vencimientos/tasas.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <stdexcept>

#include "core/modulo_database.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "vencimientos/vencimientos_datos.h"
#include "widgets/botonera.h"
#include "widgets/datebox.h"

// Rejects more than four digits after the last '.' or ',': in "1,23456" the comma is at index 1 of
// 7 characters, leaving 5 digits, so the result is nothing.
std::optional<db::Money> leerTasa(const QString& texto) {
    const QString t = texto.trimmed();
    const qsizetype punto = std::max(t.lastIndexOf(QLatin1Char('.')), t.lastIndexOf(QLatin1Char(',')));
    if (punto >= 0 && t.size() - punto - 1 > 4) return std::nullopt;
    try {
        const db::Money m = db::Money::parse(t);
        // The accepted range is 0 to 100, both ends included; a text that db::Money::parse rejects
        // also gives nothing.
        if (m < db::Money() || m > db::Money::fromInt(100)) return std::nullopt;
        return m;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {
QStandardItem* celda(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}
// Rates are always shown with four decimals, the most leerTasa accepts, so a shown rate can be
// saved again unchanged.
QString textoTasa(db::Money m) { return db::textoImporte(m, QStringLiteral("0.0000")); }
}  // namespace

TFtasas::TFtasas(QWidget* parent) : QWidget(parent), ttasas(DataModule1->ibd1) {
    setObjectName(QStringLiteral("Ftasas"));
    setWindowTitle(QStringLiteral("Tasas de interes"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(520, 380);

    Rxt = new QStandardItemModel(0, ColCount, this);
    Rxt->setHorizontalHeaderLabels(
        {QStringLiteral("Vigente desde"), QStringLiteral("Tasa mensual %"), QStringLiteral("Fuente")});
    JvDBGrid1 = new QTableView(this);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setAccessibleName(QStringLiteral("Tasas"));
    JvDBGrid1->setModel(Rxt);
    widgets::listaDeLectura(JvDBGrid1);
    JvDBGrid1->horizontalHeader()->setStretchLastSection(true);
    connect(JvDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { mostrarFila(i.row()); });

    desde = new widgets::DateBox(this);
    desde->setObjectName(QStringLiteral("desde"));
    tasa = new QLineEdit(this);
    tasa->setObjectName(QStringLiteral("tasa"));
    fuente = new QLineEdit(this);
    fuente->setObjectName(QStringLiteral("fuente"));
    fuente->setMaxLength(60);
    fuente->setPlaceholderText(QStringLiteral("BNA tasa activa, informada por NORVALIA..."));
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("&Vigente desde"), desde);
    campos->addRow(QStringLiteral("&Tasa mensual %"), tasa);
    campos->addRow(QStringLiteral("&Fuente"), fuente);

    const auto botones = widgets::disponerLista(
        this, JvDBGrid1, campos,
        {{QStringLiteral("Grabar"), QStringLiteral("Button1"), QKeySequence(Qt::ALT | Qt::Key_G)},
         {QStringLiteral("Borrar"), QStringLiteral("Button2"), QKeySequence(Qt::ALT | Qt::Key_B)},
         {QStringLiteral("Salir"), QStringLiteral("Button3"), QKeySequence(Qt::ALT | Qt::Key_S)}});
    Button1 = botones[0];
    Button2 = botones[1];
    Button3 = botones[2];
    connect(Button1, &QPushButton::clicked, this, &TFtasas::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFtasas::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QWidget::close);

    FormCreate();
}

// filas_ and the grid are replaced together, which keeps their indexes matched for mostrarFila and
// Button2Click.
void TFtasas::FormCreate() {
    filas_ = vencimientos_datos::leerTasas(ttasas);
    Rxt->removeRows(0, Rxt->rowCount());
    for (const tasa_interes::TasaInteres& f : filas_)
        Rxt->appendRow(
            {celda(f.desde.toString(QStringLiteral("dd/MM/yyyy"))), celda(textoTasa(f.tasa)), celda(f.fuente)});
    JvDBGrid1->resizeColumnsToContents();
}

// Row numbers outside filas_, such as -1 when there is no current row, leave the fields as they
// are.
void TFtasas::mostrarFila(int row) {
    if (row < 0 || row >= int(filas_.size())) return;
    desde->setDate(filas_[size_t(row)].desde);
    tasa->setText(textoTasa(filas_[size_t(row)].tasa));
    fuente->setText(filas_[size_t(row)].fuente);
}

// The date is checked first, then the rate; each failure shows its own message and saves nothing.
void TFtasas::Button1Click() {
    if (!desde->isValidInput() || desde->isEmptyDate()) {
        modal::message(this, QStringLiteral("Ingrese el dia desde el que vale la tasa."));
        return;
    }
    const std::optional<db::Money> t = leerTasa(tasa->text());
    if (!t) {
        modal::message(this,
                       QStringLiteral("La tasa mensual debe ser un numero de 0 a 100, con hasta cuatro decimales."));
        return;
    }
    try {
        // The source is saved trimmed; the field itself limits it to 60 characters.
        vencimientos_datos::grabarTasa(ttasas, {desde->date(), *t, fuente->text().trimmed()});
    } catch (const db::DbError& e) {
        modal::error(this, QStringLiteral("No se pudo grabar la tasa.\n") + e.message());
        return;
    }
    FormCreate();
}

// The row is identified for deletion by its start day, taken from filas_ rather than from the
// grid's text.
void TFtasas::Button2Click() {
    const int row = JvDBGrid1->currentIndex().row();
    if (row < 0 || row >= int(filas_.size())) return;
    const QDate dia = filas_[size_t(row)].desde;
    if (!modal::okCancel(
            this, QStringLiteral("Borrar tasa"),
            QStringLiteral("¿Borrar la tasa vigente desde el %1?").arg(dia.toString(QStringLiteral("dd/MM/yyyy")))))
        return;
    try {
        vencimientos_datos::borrarTasa(ttasas, dia);
    } catch (const db::DbError& e) {
        modal::error(this, QStringLiteral("No se pudo borrar la tasa.\n") + e.message());
        return;
    }
    FormCreate();
}
