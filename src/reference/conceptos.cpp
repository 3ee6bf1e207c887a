/*
 * Builds the concepts window and connects its fields to conceptos_datos::DatosConceptos, which is
 * created afresh on the window's own transaction Tconcepto for each read, write or delete. Leaving
 * the code field loads that code's concept into the name, percentage and member box. Buscar fills
 * the same fields from a row picked in the search dialog's "concepto" mode. Grabar sends all four
 * fields as one concept, and Borrar removes the concept of the code on screen after a
 * confirmation; both only report the outcome in a message and leave the fields as they are.
 * Agregar clears the fields for a new entry.
 */
#include "reference/conceptos.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/espera.h"
#include "core/modulo_database.h"
#include "data/money.h"
#include "modal/modal.h"
#include "reference/buscador.h"
#include "reference/conceptos_datos.h"
#include "widgets/atajos.h"
#include "widgets/focusexit.h"
#include "widgets/keyfilters.h"
#include "widgets/numberbox.h"

// Tconcepto runs on DataModule1's ibd1 database; WA_DeleteOnClose frees the window, and its
// transaction with it, once it is closed.
TFconceptos::TFconceptos(QWidget* parent) : QWidget(parent), Tconcepto(DataModule1->ibd1) {
    setObjectName(QStringLiteral("Fconceptos"));
    setWindowTitle(QStringLiteral("Conceptos"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(437, 207);

    codigo = new QLineEdit(this);
    codigo->setObjectName(QStringLiteral("codigo"));
    // Codes are at most four characters and are forced to upper case as they are typed.
    codigo->setMaxLength(4);
    widgets::makeUpperCase(codigo);
    nombre = new QLineEdit(this);
    nombre->setObjectName(QStringLiteral("nombre"));
    nombre->setMaxLength(30);
    importe = new widgets::NumberBox(this);
    importe->setObjectName(QStringLiteral("importe"));
    importe->setDisplayFormat(QStringLiteral("##,##0.00"));
    CheckBox1 = new QCheckBox(QStringLiteral("Para Afiliados?"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Flat buttons never take the focus, so clicking one does not count as leaving a field.
    auto flat = [this](const char* name, const QString& caption) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(70);
        return b;
    };
    buscar = flat("buscar", QStringLiteral("Buscar"));
    nuevo = flat("nuevo", QStringLiteral("Agregar"));
    grabar = flat("grabar", QStringLiteral("Grabar"));
    Borrar = flat("Borrar", QStringLiteral("Borrar"));
    SpeedButton3 = flat("SpeedButton3", QStringLiteral("Salir"));
    // Agregar and Borrar stay hidden; Borrar is also disabled, so its button cannot emit clicked.
    nuevo->hide();
    Borrar->hide();
    Borrar->setEnabled(false);

    auto* form = new QFormLayout;
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
        return l;
    };
    auto* codeRow = new QHBoxLayout;
    codigo->setMaximumWidth(60);
    codeRow->addWidget(codigo);
    codeRow->addWidget(buscar);
    codeRow->addStretch(1);
    form->addRow(label(QStringLiteral("Codigo"), codigo), codeRow);
    form->addRow(label(QStringLiteral("Nombre"), nombre), nombre);
    importe->setMaximumWidth(120);
    form->addRow(label(QStringLiteral("Porcentaje"), importe), importe);
    form->addRow(QString(), CheckBox1);
    auto* buttons = new QHBoxLayout;
    // Hidden buttons keep their place in this row but take no space in it.
    for (QToolButton* b : {nuevo, grabar, Borrar, SpeedButton3}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setTabOrder(codigo, nombre);
    setTabOrder(nombre, importe);
    setTabOrder(importe, CheckBox1);

    widgets::onExit(codigo, this, &TFconceptos::codigoExit);
    connect(buscar, &QToolButton::clicked, this, &TFconceptos::buscarClick);
    connect(grabar, &QToolButton::clicked, this, &TFconceptos::grabarClick);
    connect(Borrar, &QToolButton::clicked, this, &TFconceptos::BorrarClick);
    connect(nuevo, &QToolButton::clicked, this, &TFconceptos::nuevoClick);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFconceptos::SpeedButton3Click);
    widgets::atajo(this, buscar, QKeySequence(Qt::ALT | Qt::Key_U));
    widgets::atajo(this, nuevo, QKeySequence(Qt::ALT | Qt::Key_A));
    widgets::atajo(this, grabar, QKeySequence(Qt::ALT | Qt::Key_G));
    widgets::atajo(this, Borrar, QKeySequence(Qt::ALT | Qt::Key_B));
    widgets::atajo(this, SpeedButton3, QKeySequence(Qt::ALT | Qt::Key_S));

    codigo->setFocus(Qt::OtherFocusReason);
}

TFconceptos::~TFconceptos() = default;

// An empty code does nothing, so tabbing through a blank field never starts a read.
void TFconceptos::codigoExit() {
    if (codigo->text().isEmpty()) return;
    // A code without a concept leaves the fields as they are.
    if (const auto c = conceptos_datos::DatosConceptos(Tconcepto).cargar(codigo->text())) {
        nombre->setText(c->nombre);
        // The stored value becomes a db::Decimal for the box, which shows it with two decimals
        // through its display format.
        importe->setValue(db::Decimal(c->valor));
        CheckBox1->setChecked(c->afiliados);
    }
}

void TFconceptos::buscarClick() {
    ::buscar(this, QStringLiteral("concepto"), [this](TFbuscador& b) {
        codigo->setText(b.campo(QStringLiteral("codigo")).asString());
        nombre->setText(b.campo(QStringLiteral("nombre")).asString());
        importe->setValue(db::Decimal(b.campo(QStringLiteral("valor")).asMoney()));
        // The chosen row's afiliados column is an integer; any value other than 0 checks the box.
        CheckBox1->setChecked(b.campo(QStringLiteral("afiliados")).asInteger() != 0);
    });
}

void TFconceptos::grabarClick() {
    // The percentage is rounded half to even before it is stored; the code is sent as typed.
    const conceptos_datos::Concepto c{codigo->text(), nombre->text(), importe->value().roundHalfEven(),
                                      CheckBox1->isChecked()};
    // A commit failure comes back as false; an error of the statement itself is thrown rather than
    // turned into a message.
    const bool ok =
        espera::sobre(Tconcepto.database(), [&] { return conceptos_datos::DatosConceptos(Tconcepto).grabar(c); });
    modal::message(this, ok ? QStringLiteral("Datos guardados con exito.")
                            : QStringLiteral("Se produjo un error no se grabaron los datos."));
}

void TFconceptos::BorrarClick() {
    // Deleting needs a code on screen; otherwise the user is told and no confirmation is asked.
    if (codigo->text().isEmpty()) {
        modal::message(this, QStringLiteral("Tiene que haber un registro en pantalla."));
        return;
    }
    if (!modal::okCancel(this, QStringLiteral("Borrar conceptos"), QStringLiteral("Borra el concepto?"))) return;
    // The code is read once, after the confirmation, and that exact text is what the deletion
    // binds.
    const QString borrado = codigo->text();
    const bool ok =
        espera::sobre(Tconcepto.database(), [&] { return conceptos_datos::DatosConceptos(Tconcepto).borrar(borrado); });
    // Either way the fields keep showing the concept's data.
    modal::message(this, ok ? QStringLiteral("Datos borrados con exito.")
                            : QStringLiteral("Se produjo un error no se borraron los datos."));
}

void TFconceptos::nuevoClick() {
    // Clearing the fields and then focusing the code puts the user where a new concept starts.
    limpiar();
    codigo->setFocus(Qt::OtherFocusReason);
}

void TFconceptos::limpiar() {
    codigo->clear();
    nombre->clear();
    importe->setValue(db::Decimal());
    CheckBox1->setChecked(false);
}

// close() ends in deletion because of WA_DeleteOnClose.
void TFconceptos::SpeedButton3Click() { close(); }
