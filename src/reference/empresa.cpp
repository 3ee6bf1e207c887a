/*
 * Builds the company window and loads the single "empresa" row into it at construction, through
 * empresa_datos::DatosEmpresa on the window's transaction tempresa. The CUIT is shown masked and
 * stored as its 11-character key, and the locality code is looked up so its name shows beside it.
 * A code not found during the load only sets avisoPendiente_, and showEvent raises the warning
 * once the window is visible. cambios_ is marked saved after the load and after each successful
 * Grabar, so closing asks only about edits made since then. Grabar writes all six fields as one
 * row, replacing the old one.
 */
#include "reference/empresa.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/CustomMsgBox.h"
#include "core/espera.h"
#include "core/modulo_database.h"
#include "modal/modal.h"
#include "reference/buscador.h"
#include "reference/empresa_datos.h"
#include "reglas/cuil.h"
#include "widgets/atajos.h"
#include "widgets/busqueda.h"
#include "widgets/focusexit.h"
#include "widgets/keyfilters.h"
#include "widgets/maskedit.h"

namespace {
// The same warning is used whether the code fails during the load or when the user leaves the
// field.
const char* kNoLocalidad = "No existe ese codigo de localidad";
}

// tempresa runs on DataModule1's ibd1 database; the window is freed when it closes.
TFempresas::TFempresas(QWidget* parent) : QWidget(parent), tempresa(DataModule1->ibd1) {
    setObjectName(QStringLiteral("Fempresas"));
    setWindowTitle(QStringLiteral("Datos Cooperativa / Empresa"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(506, 267);
    setMinimumSize(506, 267);
    setMaximumSize(514, 278);

    DBEdit8 = widgets::MaskEdit::cuil(this);
    DBEdit8->setObjectName(QStringLiteral("DBEdit8"));
    auto edit = [this](const char* name, int maxLen) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLen);
        widgets::installUnionTextFilter(e);  // every one of these texts reaches the union
        return e;
    };
    DBEdit2 = edit("DBEdit2", 40);
    DBEdit3 = edit("DBEdit3", 30);
    DBEdit4 = edit("DBEdit4", 3);
    widgets::makeUpperCase(DBEdit4);
    widgets::alPedirBusqueda(DBEdit4, [this] { DBEdit4DblClick(); });
    DBEdit6 = edit("DBEdit6", 30);
    DBEdit7 = edit("DBEdit7", 40);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    // Edit1 only shows the name found for the code; it takes no focus and is never saved.
    Edit1->setFocusPolicy(Qt::NoFocus);
    Edit1->setAccessibleName(QStringLiteral("Nombre de la localidad"));

    Button1 = new QPushButton(QStringLiteral("Salir"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Grabar"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {Button1, Button2}) {
        b->setFocusPolicy(Qt::ClickFocus);
        b->setAutoDefault(false);
    }

    auto* form = new QFormLayout;
    auto row = [&](const QString& label, QWidget* field, QWidget* beside = nullptr) {
        auto* l = new QLabel(label, this);
        l->setBuddy(field);
        if (!beside) {
            form->addRow(l, field);
            return;
        }
        auto* h = new QHBoxLayout;
        h->addWidget(field);
        h->addWidget(beside, 1);
        form->addRow(l, h);
    };
    row(QStringLiteral("C.U.I.T."), DBEdit8);
    row(QStringLiteral("Nombre"), DBEdit2);
    row(QStringLiteral("Domicilio"), DBEdit3);
    DBEdit4->setMaximumWidth(60);
    row(QStringLiteral("Localidad"), DBEdit4, Edit1);
    row(QStringLiteral("Telefono"), DBEdit6);
    row(QStringLiteral("E-Mail"), DBEdit7);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);

    setTabOrder(DBEdit8, DBEdit2);
    setTabOrder(DBEdit2, DBEdit3);
    setTabOrder(DBEdit3, DBEdit4);
    setTabOrder(DBEdit4, DBEdit6);
    setTabOrder(DBEdit6, DBEdit7);

    widgets::onExit(DBEdit4, this, &TFempresas::DBEdit4Exit);
    connect(Button1, &QPushButton::clicked, this, &TFempresas::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFempresas::Button2Click);
    widgets::atajo(this, Button1, QKeySequence(Qt::ALT | Qt::Key_S));
    widgets::atajo(this, Button2, QKeySequence(Qt::ALT | Qt::Key_G));

    // FormCreate runs before the window is shown, which is why a failed locality look-up there is
    // deferred.
    FormCreate();
}

TFempresas::~TFempresas() {
    // Nothing of this window is ever left to be committed when it is freed.
    const db::RollbackOnExit fin(tempresa);
}

void TFempresas::FormCreate() {
    const empresa_datos::Empresa e = empresa_datos::DatosEmpresa(tempresa).cargar();
    // The stored key gets its dashes back, e.g. "30123456789" becomes "30-12345678-9".
    DBEdit8->setEditText(cuil::toShown(e.cuit));
    DBEdit2->setText(e.nombre);
    DBEdit3->setText(e.domicilio);
    DBEdit4->setText(e.localidad);
    DBEdit6->setText(e.telefono);
    DBEdit7->setText(e.email);
    // With cargando_ set, an unknown code only flags the warning for showEvent instead of opening
    // a message over a window that is not yet on screen.
    cargando_ = true;
    DBEdit4Exit();
    cargando_ = false;
    // Marked after every field is filled, so the loaded values are the baseline and do not count
    // as changes.
    cambios_.marcarGrabado();
}

void TFempresas::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps the window open when the user declines to leave unsaved work.
    if (cambios_.hayCambios() &&
        !salirSinGrabar(QStringLiteral("Los datos de la empresa tienen cambios sin grabar. \u00BFSalir sin grabar?"))) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void TFempresas::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!avisoPendiente_) return;
    // The flag is cleared first, so only the first show after the load can warn.
    avisoPendiente_ = false;
    // The look-up at load found no such locality: once the window can be seen, say so and
    // put the user on the code, as a look-up on leaving the field does.
    QTimer::singleShot(0, this, [this] {
        modal::message(this, QString::fromUtf8(kNoLocalidad));
        DBEdit4->setFocus(Qt::OtherFocusReason);
    });
}

bool TFempresas::buscarLocalidad() {
    // Edit1 changes only on a hit; an unknown code leaves the previous name there.
    const std::optional<QString> nombre = empresa_datos::DatosEmpresa(tempresa).nombreLocalidad(DBEdit4->text());
    if (nombre) Edit1->setText(*nombre);
    return nombre.has_value();
}

void TFempresas::DBEdit4Exit() {
    // Order matters: empty codes are skipped, found codes are done, and only then does cargando_
    // choose between deferring the warning and giving it now.
    if (DBEdit4->text().isEmpty()) return;
    if (buscarLocalidad()) return;
    if (cargando_) {
        avisoPendiente_ = true;
        return;
    }
    modal::message(this, QString::fromUtf8(kNoLocalidad));
    // The focus goes back to the code so the user corrects it before moving on.
    DBEdit4->setFocus(Qt::OtherFocusReason);
}

void TFempresas::DBEdit4DblClick() {
    // Code and name both come from the chosen row, so no second look-up is needed.
    buscar(this, QStringLiteral("localidad"), [this](TFbuscador& b) {
        DBEdit4->setText(b.campo(QStringLiteral("codigo")).asString());
        Edit1->setText(b.campo(QStringLiteral("nombre")).asString());
    });
}

void TFempresas::Button2Click() {
    const QString cuit = DBEdit8->editText();
    // A complete CUIT whose check digit fails is most likely mistyped; the clerk may still
    // keep it, since stored records must go on working.
    if (cuil::checkDigit(cuit) == cuil::CheckDigit::Wrong &&
        MsgBox(QStringLiteral("C.U.I.T. invalido"),
               QStringLiteral("El CUIT ingresado no es valido (digito verificador). \u00BFGrabar de todos modos?"),
               mtWarning, {QStringLiteral("Si"), QStringLiteral("No")}, 1) != 0) {
        // MsgBox returns the pressed button's index; anything other than 0 ("Si") sends the user
        // back to the CUIT.
        DBEdit8->setFocus(Qt::OtherFocusReason);
        return;
    }
    // toKey drops the dashes, so "30-12345678-9" is stored as "30123456789".
    const empresa_datos::Empresa e{cuil::toKey(cuit), DBEdit2->text(), DBEdit3->text(),
                                   DBEdit4->text(),   DBEdit6->text(), DBEdit7->text()};
    if (!espera::sobre(tempresa.database(), [&] { return empresa_datos::DatosEmpresa(tempresa).grabar(e); })) {
        // On failure cambios_ is not reset, so the edits still count as unsaved.
        modal::message(this, QStringLiteral("Se produjo un error no se guardaron los datos."));
        return;
    }
    cambios_.marcarGrabado();
    modal::message(this, QStringLiteral("Datos guardados con exito."));
}

// close() goes through closeEvent, so unsaved changes are still asked about.
void TFempresas::Button1Click() { close(); }
