/*
 * Holds the look-up dialog and the read-only model behind its grid. PrepararBusqueda picks a Modo
 * by type name, widens the window for its caption and lists rows with the bare pattern "%".
 * Leaving the box or pressing Enter searches again with the trimmed text between "%" signs, each
 * time replacing the model's rows whole. The outcome stays in `seleccion` (1 chosen, 0 not), which
 * buscar() or abrirBuscador() check before reading the current row's columns by name through
 * campo().
 */
#include "reference/buscador.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "core/modulo_database.h"
#include "modal/abrir.h"
#include "modal/modal.h"
#include "reference/buscador_datos.h"
#include "widgets/atajos.h"
#include "modal/titulo.h"
#include "widgets/enterkey.h"
#include "widgets/focusexit.h"
#include "widgets/keyfilters.h"
#include "widgets/numberbox.h"

// ---- ConsultaBusqueda ----

ConsultaBusqueda::ConsultaBusqueda(QObject* parent) : QAbstractTableModel(parent) {}

// Resetting around the swap makes the grid drop its old rows and columns at once; names and rows
// are moved out of `leidas`, not copied.
void ConsultaBusqueda::open(tablas::Listado leidas) {
    beginResetModel();
    names_ = std::move(leidas.nombres);
    rows_ = std::move(leidas.filas);
    open_ = true;
    endResetModel();
}

void ConsultaBusqueda::close() {
    beginResetModel();
    names_.clear();
    rows_.clear();
    open_ = false;
    endResetModel();
}

// The column is found by name on every call; an unknown name or a row out of range, such as the -1
// filaActual() gives for an empty list, yields an empty Field rather than an error.
db::Field ConsultaBusqueda::field(int row, const QString& name) const {
    const int col = names_.indexOf(name);
    if (row < 0 || row >= int(rows_.size()) || col < 0) return db::Field();
    return db::Field(rows_[row][col]);
}

int ConsultaBusqueda::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ConsultaBusqueda::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(names_.size()); }

// Only the display role is answered: null shows as empty text, dates and date-times as dd/MM/yyyy
// with no time, anything else through Field's string form.
QVariant ConsultaBusqueda::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const QVariant& v = rows_[index.row()][index.column()];
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    // Doubles are turned into Money first, so they get the same grouped two-decimal format as
    // money columns.
    if (v.userType() == qMetaTypeId<db::Money>() || v.typeId() == QMetaType::Double)
        return widgets::NumberBox::format(db::Decimal(db::Field(v).asMoney()), QStringLiteral("##,##0.00"));
    return db::Field(v).asString();
}

QVariant ConsultaBusqueda::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Horizontal headers are the column names; rows carry no header text.
    if (orientation == Qt::Horizontal) return section < names_.size() ? names_[section] : QVariant();
    return QVariant();
}

// ---- TFbuscador ----

using buscador_datos::Modo;
using buscador_datos::modoDe;

TFbuscador::TFbuscador(QWidget* owner)
    : QDialog(owner), IBTransaction1(DataModule1->ibd1, db::TransactionOptions::readCommitted()) {
    setObjectName(QStringLiteral("Fbuscador"));
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 128, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    resize(392, 420);
    setMinimumSize(392, 420);
    // The width cannot pass 400 unless PrepararBusqueda raises the maximum for a long title.
    setMaximumSize(400, 432);

    cbusq = new ConsultaBusqueda(this);
    cbusq->setObjectName(QStringLiteral("cbusq"));

    Label1 = new QLabel(QStringLiteral("Buscar"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    widgets::makeUpperCase(Edit1);
    Label1->setBuddy(Edit1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Resultados de la busqueda"));
    DBGrid1->setModel(cbusq);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setShowGrid(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->setAutoFillBackground(true);
    DBGrid1->setPalette(QGuiApplication::palette());

    Button1 = new QPushButton(QStringLiteral("Seleccionar"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Salir"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Buttons take focus only by click and are not auto-default, so Enter in the box or the grid
    // reaches the onEnter handlers instead of pressing a button.
    for (QPushButton* b : {Button1, Button2}) {
        b->setFocusPolicy(Qt::ClickFocus);
        b->setAutoDefault(false);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(Edit1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);
    setTabOrder(Edit1, DBGrid1);

    widgets::onExit(Edit1, this, &TFbuscador::Edit1Exit);
    connect(Button1, &QPushButton::clicked, this, &TFbuscador::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFbuscador::Button2Click);
    widgets::atajo(this, Button1, QKeySequence(Qt::ALT | Qt::Key_L));
    widgets::atajo(this, Button2, QKeySequence(Qt::ALT | Qt::Key_S));
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFbuscador::DBGrid1DblClick);
    widgets::onEnter(Edit1, [this] { Edit1Exit(); });
    widgets::onEnter(DBGrid1, [this] { DBGrid1DblClick(); });

    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.center() - rect().center());
    }
}

// Empties the model while the grid still shows it; the model itself goes later, as a child of the
// dialog.
TFbuscador::~TFbuscador() { cbusq->close(); }

void TFbuscador::PrepararBusqueda(const QString& tipoBusqueda) {
    tipo = tipoBusqueda;
    // Created only when empty: a second PrepararBusqueda reuses the one already there.
    if (!busqueda_) busqueda_.emplace(IBTransaction1);
    cbusq->close();
    // An unknown type leaves the title unset, and abrir() then shows no rows.
    if (const Modo* m = modoDe(tipo)) {
        setWindowTitle(QString::fromUtf8(m->caption));
        // Wide enough for the window manager to show the whole title.
        const int ancho = widgets::anchoParaTitulo(windowTitle());
        // It only widens: a title needing 450 against a width of 392 raises the maximum from 400
        // to 450, fixes the minimum at 450 and resizes; one needing 395 keeps the maximum at 400.
        if (ancho > width()) {
            setMaximumWidth(std::max(maximumWidth(), ancho));
            setMinimumWidth(ancho);
            resize(ancho, height());
        }
    }
    // The opening search uses the bare "%"; the periodo mode ignores the pattern altogether.
    abrir(QStringLiteral("%"));
}

void TFbuscador::abrir(const QString& patron) {
    const Modo* m = modoDe(tipo);
    if (!m) return;
    // The first row becomes current, so campo() and Enter act on it without a click.
    cbusq->open(m->leer(IBTransaction1, patron));
    // Columns as wide as their longest value, so that names are told apart; the grid scrolls
    // sideways when they do not fit.
    DBGrid1->resizeColumnsToContents();
    if (cbusq->rowCount() > 0) DBGrid1->setCurrentIndex(cbusq->index(0, 0));
    DBGrid1->scrollToTop();
}

void TFbuscador::Edit1Exit() {
    // Remembered so Button1Click can tell whether the typed text has been searched; for example "
    // per " searches with "%per%".
    buscado_ = Edit1->text().trimmed();
    cbusq->close();
    abrir(QLatin1Char('%') + buscado_ + QLatin1Char('%'));
}

int TFbuscador::filaActual() const {
    const QModelIndex i = DBGrid1->currentIndex();
    // With no current index the first row stands in, and -1 comes only for an empty list.
    return i.isValid() ? i.row() : (cbusq->rowCount() > 0 ? 0 : -1);
}

db::Field TFbuscador::campo(const QString& name) const { return cbusq->field(filaActual(), name); }

void TFbuscador::Button1Click() {
    // Pressed without leaving the box (a shortcut, assistive technology), the text typed has
    // not been searched yet: the row taken must come from what the clerk sees typed.
    if (Edit1->text().trimmed() != buscado_) Edit1Exit();
    // Callers read `seleccion`, not the dialog's result code, after accept() ends the modal run.
    seleccion = 1;
    accept();
}

// Takes whatever row is current; unlike Button1Click it does not search the typed text first.
void TFbuscador::DBGrid1DblClick() {
    seleccion = 1;
    accept();
}

// 0 tells buscar() and abrirBuscador() that nothing is to be read.
void TFbuscador::Button2Click() {
    seleccion = 0;
    reject();
}

void modalExecBuscador(TFbuscador* dlg) { modal::exec(dlg); }

void abrirBuscador(QWidget* owner, const QString& tipo, std::function<void(TFbuscador&)> leer) {
    // Held in a unique_ptr until handed over, so an exception from PrepararBusqueda still frees
    // the dialog.
    std::unique_ptr<TFbuscador> dlg(new TFbuscador(owner));
    dlg->PrepararBusqueda(tipo);
    TFbuscador* abierto = dlg.release();  // the seam frees it once answered
    modal::abrir(abierto, [abierto, leer = std::move(leer)](int) {
        // The result code passed in is ignored; only `seleccion` decides whether `leer` runs.
        if (abierto->seleccion == 1) leer(*abierto);
    });
}
