/*
 * Shows the locality table one row at a time through four edits and a four-button navigator, with
 * the rows cached in rows_ and current_ as the index on screen. Typing marks the row as edited.
 * Moving to another row first posts it through localidad_datos inside the unit held in edicion_.
 * That unit lives until cerrar, which is reached from closeEvent or the destructor, whichever
 * comes first, and dropping it undoes every posted change. FormCreate must run before navigation,
 * because it opens the unit and loads rows_.
 */
#include "reference/localidad.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/espera.h"
#include "core/modulo_database.h"
#include "modal/modal.h"
#include "reference/localidad_datos.h"
#include "widgets/atajos.h"
#include "widgets/closable.h"
#include "widgets/keyfilters.h"

TFlocalidad::TFlocalidad(QWidget* parent)
    : QWidget(parent),
      Tlocalidad(DataModule1->ibd1, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback) {
    setObjectName(QStringLiteral("Flocalidad"));
    setWindowTitle(QStringLiteral("Localidades"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(437, 276);
    setMinimumSize(437, 276);
    setMaximumSize(437, 279);
    widgets::closeOnEscape(this);  // no "Salir" button: Escape or the "Cerrar" action

    auto edit = [this](const char* name, int maxLen) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLen);
        // Only typed changes made while no row is being loaded count as edits, and only those are
        // written by post().
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (!loading_) editing_ = true;
        });
        return e;
    };
    DBEdit1 = edit("DBEdit1", 3);
    widgets::makeUpperCase(DBEdit1);
    DBEdit2 = edit("DBEdit2", 40);
    // The code and the name end up in what goes to the union: the rule of the company's and
    // the employees' texts.
    for (QLineEdit* e : {DBEdit1, DBEdit2}) widgets::installUnionTextFilter(e);
    DBEdit3 = edit("DBEdit3", 10);
    DBEdit4 = edit("DBEdit4", 30);

    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    auto navButton = [&](const char* name, const char* glyph, const char* hint, void (TFlocalidad::*slot)()) {
        auto* b = new QToolButton(DBNavigator1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(glyph));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAccessibleName(QString::fromUtf8(hint));
        // A click leaves keyboard focus in the edit being typed in.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(32, 25);
        nav->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    nbFirst = navButton("nbFirst", "|◀", "Primer Registro", &TFlocalidad::First);
    nbPrior = navButton("nbPrior", "◀", "Registro Anterior", &TFlocalidad::Prior);
    nbNext = navButton("nbNext", "▶", "Proximo Registro", &TFlocalidad::Next);
    nbLast = navButton("nbLast", "▶|", "Ultimo Registro", &TFlocalidad::Last);
    widgets::atajo(this, nbFirst, QKeySequence(Qt::ALT | Qt::Key_P));
    widgets::atajo(this, nbPrior, QKeySequence(Qt::ALT | Qt::Key_A));
    widgets::atajo(this, nbNext, QKeySequence(Qt::ALT | Qt::Key_O));
    widgets::atajo(this, nbLast, QKeySequence(Qt::ALT | Qt::Key_U));

    auto* form = new QFormLayout;
    const char* labels[] = {"Codigo", "Nombre", "Cod.Postal", "Provincia"};
    QLineEdit* edits[] = {DBEdit1, DBEdit2, DBEdit3, DBEdit4};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(QString::fromUtf8(labels[i]), this);
        l->setBuddy(edits[i]);
        form->addRow(l, edits[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBNavigator1, 0, Qt::AlignLeft);
    layout->addLayout(form);
    layout->addStretch(1);
    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, DBEdit3);
    setTabOrder(DBEdit3, DBEdit4);

    // Loads the rows and shows the first, or blanks when the table is empty.
    FormCreate();
}

// closed_ makes this a no-op when closeEvent already ran, as it does before WA_DeleteOnClose
// deletes the window.
TFlocalidad::~TFlocalidad() { cerrar(); }

void TFlocalidad::FormCreate() {
    // Calling FormCreate again keeps the open unit, so a reload still sees, and later still
    // undoes, what was posted before.
    if (!edicion_) edicion_.emplace(Tlocalidad);
    // The rows are read within the window's transaction, so rows posted earlier come back with
    // their edited values.
    rows_ = localidad_datos::leerTodas(Tlocalidad);
    // An empty table leaves nothing to edit: there is no row to post to.
    for (QLineEdit* e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4}) e->setReadOnly(rows_.empty());
    mostrarFila(rows_.empty() ? -1 : 0);
}

// A row of -1 shows four empty fields. Both flags are reset afterwards, so a freshly shown row
// counts as unedited.
void TFlocalidad::mostrarFila(int row) {
    loading_ = true;
    current_ = row;
    QLineEdit* edits[] = {DBEdit1, DBEdit2, DBEdit3, DBEdit4};
    const localidad_datos::Localidad l = row >= 0 ? rows_[row] : localidad_datos::Localidad{};
    const QString values[] = {l.codigo, l.nombre, l.codpostal, l.provincia};
    for (int i = 0; i < 4; ++i) edits[i]->setText(values[i]);
    loading_ = false;
    editing_ = false;
}

bool TFlocalidad::post() {
    // With nothing typed, or no row on screen, there is nothing to write, and this counts as
    // success.
    if (!editing_ || current_ < 0) return true;
    // An empty code is refused before any write. Focus goes back to the code field, and the caller
    // stays on the row.
    if (DBEdit1->text().isEmpty()) {
        modal::message(this, QStringLiteral("El campo 'codigo' debe tener un valor."));
        DBEdit1->setFocus(Qt::OtherFocusReason);
        return false;
    }
    localidad_datos::Localidad& row = rows_[current_];
    const localidad_datos::Localidad nueva{DBEdit1->text(), DBEdit2->text(), DBEdit3->text(), DBEdit4->text()};
    // The row is located by row.codigo, which still holds the code from before the edit. row is
    // replaced only after the write returns, so a write that throws leaves the cached row as it
    // was.
    espera::sobre(Tlocalidad.database(), [&] { localidad_datos::modificar(Tlocalidad, row.codigo, nueva); });
    row = nueva;
    editing_ = false;
    return true;
}

// Targets outside the table are clamped. For example, with 5 rows, Next on row 4 asks for 5 and
// shows row 4 again, and Prior on row 0 asks for -1 and shows row 0. A failed post keeps the
// current row and what was typed.
void TFlocalidad::moveTo(int row) {
    if (rows_.empty()) return;
    if (!post()) return;
    mostrarFila(std::clamp(row, 0, int(rows_.size()) - 1));
}

void TFlocalidad::First() { moveTo(0); }
void TFlocalidad::Prior() { moveTo(current_ - 1); }
void TFlocalidad::Next() { moveTo(current_ + 1); }
void TFlocalidad::Last() { moveTo(int(rows_.size()) - 1); }

void TFlocalidad::cerrar() {
    if (closed_) return;
    closed_ = true;
    editing_ = false;  // an edit still in progress is dropped
    // Only the unit is released here. Any row changed in the database is undone by the
    // transaction's rollback, not by rows_.
    edicion_.reset();  // undoes every change posted while the window was open
}

void TFlocalidad::closeEvent(QCloseEvent* e) {
    cerrar();
    QWidget::closeEvent(e);
}
