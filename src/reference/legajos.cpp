/*
 * Builds the personnel-record window, a grid of fields keyed by CUIL, and moves records in and out
 * through legajos_datos::DatosLegajos on the window's transaction Tlegajo. Leaving the CUIL field,
 * or picking a member in the search, runs buscarLegajo. A stored record fills every field; an
 * unknown CUIL keeps the typed number and prepares a new record with defaults and the company's
 * workplace data. cuilBuscado_ holds the key last looked up or saved, so leaving the CUIL field
 * again does not reload over the user's edits. cambios_ is marked saved after construction, each
 * look-up, Nuevo, a successful Grabar and a delete, so closing warns only about edits made since
 * then.
 */
#include "reference/legajos.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/CustomMsgBox.h"
#include "core/espera.h"
#include "core/modulo_database.h"
#include "modal/modal.h"
#include "reference/buscador.h"
#include "reference/legajos_datos.h"
#include "reglas/cuil.h"
#include "reference/reglas.h"
#include "report/report.h"
#include "widgets/atajos.h"
#include "widgets/datebox.h"
#include "widgets/busqueda.h"
#include "widgets/focusexit.h"
#include "widgets/keyfilters.h"
#include "widgets/listcombo.h"
#include "widgets/maskedit.h"
#include "widgets/numberbox.h"

namespace {
// Shown whenever leaving the locality field finds no such code.
const char* kNoLocalidad = "No existe ese Codigo de Localidad.Vuelva a Intentarlo";
}

TFlegajos::TFlegajos(QWidget* parent) : QWidget(parent), Tlegajo(DataModule1->ibd1) {
    setObjectName(QStringLiteral("Flegajos"));
    setWindowTitle(QStringLiteral("Legajos"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(652, 462);
    setMinimumSize(652, 462);
    setMaximumSize(660, 468);

    auto edit = [this](const char* name, int maxLen) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLen);
        widgets::installUnionTextFilter(e);  // every one of these texts reaches the union
        return e;
    };
    // Wraps installDigitsOnly and hands the field back, so it can be nested around edit().
    auto digits = [](QLineEdit* e) {
        widgets::installDigitsOnly(e);
        return e;
    };

    cuil = widgets::MaskEdit::cuil(this);
    cuil->setObjectName(QStringLiteral("cuil"));
    afiliado = new QCheckBox(QStringLiteral("Es Afiliado al Sindicato"), this);
    afiliado->setObjectName(QStringLiteral("afiliado"));
    // Right-to-left puts the box after its text.
    afiliado->setLayoutDirection(Qt::RightToLeft);
    afiliado->setFocusPolicy(Qt::ClickFocus);
    nroafiliado = new widgets::NumberBox(this);
    nroafiliado->setObjectName(QStringLiteral("nroafiliado"));
    // The number is integer-only and starts at 1; its row is hidden below, and Grabar stores 1
    // regardless.
    nroafiliado->setIntegerOnly(true);
    nroafiliado->setValue(db::Decimal::fromInt(1));
    nombre = edit("nombre", 40);
    tipo_dni = edit("tipo_dni", 3);
    widgets::makeUpperCase(tipo_dni);
    // This default, like convenio's "502/07", is set again by buscarLegajo whenever an unknown
    // CUIL starts a new record.
    tipo_dni->setText(QStringLiteral("DNI"));
    tipo_dni->setMaximumWidth(50);
    nro_dni = edit("nro_dni", 10);
    // Typing is capped at reglas::kMaximoNroDocumento here, and Grabar checks the text again with
    // reglas::nroDocumentoValido before saving.
    widgets::installDigitsUpTo(nro_dni, reglas::kMaximoNroDocumento);
    nro_dni->setAccessibleName(QStringLiteral("Tipo y Nro.DNI"));  // shares the type's label
    nacimiento = new widgets::DateBox(this);
    nacimiento->setObjectName(QStringLiteral("nacimiento"));
    localidad = edit("localidad", 3);
    // The code cannot be typed: it changes only through the locality search, a loaded record or a
    // new record's workplace default.
    localidad->setReadOnly(true);
    widgets::makeUpperCase(localidad);
    localidad->setFocusPolicy(Qt::ClickFocus);
    widgets::alPedirBusqueda(localidad, [this] { localidadDblClick(); });
    Edit11 = new QLineEdit(this);
    Edit11->setObjectName(QStringLiteral("Edit11"));
    Edit11->setReadOnly(true);
    Edit11->setFocusPolicy(Qt::ClickFocus);
    Edit11->setAccessibleName(QStringLiteral("Nombre de la localidad"));
    domicilio = edit("domicilio", 30);
    telefono = digits(edit("telefono", 20));
    // Index 0 is "Activo"; the box is disabled, so its index comes only from a loaded record or
    // the new-record default.
    categoria =
        new widgets::ListCombo({QStringLiteral("Activo"), QStringLiteral("Prejubilado"), QStringLiteral("Jubilado"),
                                QStringLiteral("Cesante"), QStringLiteral("No Afiliado")},
                               this);
    categoria->setObjectName(QStringLiteral("categoria"));
    categoria->setInitialText(QStringLiteral("Activo"));
    categoria->setEnabled(false);
    celular = digits(edit("celular", 20));
    fecha_baja = new widgets::DateBox(this);
    fecha_baja->setObjectName(QStringLiteral("fecha_baja"));
    // The last entry is empty; the chosen index is mapped by reglas::motivoBajaAlmacenado before
    // it is stored.
    motivo_baja = new widgets::ListCombo({QStringLiteral("Renuncia Laboral"), QStringLiteral("Despido"),
                                          QStringLiteral("Fallecimiento"), QStringLiteral("Fin Contrato"), QString()},
                                         this);
    motivo_baja->setObjectName(QStringLiteral("motivo_baja"));
    email = edit("email", 61);
    cbu = digits(edit("cbu", 30));
    fecha_inicio = new widgets::DateBox(this);
    fecha_inicio->setObjectName(QStringLiteral("fecha_inicio"));
    edificio = digits(edit("edificio", 20));
    convenio = digits(edit("convenio", 30));
    convenio->setText(QStringLiteral("502/07"));
    domlab = edit("domlab", 30);
    tellab = digits(edit("tellab", 20));
    // Read-only and hidden below, this field carries the workplace locality code into
    // localidad_laboral on save.
    loclab = edit("loclab", 3);
    loclab->setReadOnly(true);
    widgets::makeUpperCase(loclab);
    maillab = edit("maillab", 61);

    auto* grid = new QGridLayout;
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    // Puts the label at col and the field at col + 1, spanning span columns, and returns the label
    // so a row can be hidden whole.
    auto pair = [&](int row, int col, const QString& text, QWidget* field, int span = 1) {
        QLabel* l = label(text, field);
        grid->addWidget(l, row, col);
        grid->addWidget(field, row, col + 1, 1, span);
        return l;
    };
    pair(0, 0, QStringLiteral("C.U.I.L"), cuil);
    grid->addWidget(afiliado, 0, 2, 1, 2, Qt::AlignLeft);
    QLabel* lNro = pair(0, 4, QStringLiteral("Nro.de Legajo"), nroafiliado);
    // The legajo number row stays in the grid but is never shown.
    lNro->hide();
    nroafiliado->hide();
    pair(1, 0, QStringLiteral("Nombre y Apellido"), nombre, 3);
    auto* dni = new QHBoxLayout;
    dni->addWidget(tipo_dni);
    dni->addWidget(nro_dni, 1);
    // The shared label is the type's buddy; the number gets the same text as its accessible name.
    grid->addWidget(label(QStringLiteral("Tipo y Nro.DNI"), tipo_dni), 2, 0);
    grid->addLayout(dni, 2, 1);
    pair(2, 2, QStringLiteral("Fecha Nacimiento"), nacimiento);
    auto* loc = new QHBoxLayout;
    loc->addWidget(localidad);
    loc->addWidget(Edit11, 1);
    localidad->setMaximumWidth(50);
    grid->addWidget(label(QStringLiteral("Localidad"), localidad), 3, 0);
    grid->addLayout(loc, 3, 1, 1, 3);
    pair(4, 0, QStringLiteral("Domicilio Part."), domicilio);
    pair(4, 2, QStringLiteral("Telefono"), telefono);
    pair(5, 0, QStringLiteral("Categoria"), categoria);
    pair(5, 2, QStringLiteral("Telefono Celular"), celular);
    pair(6, 0, QStringLiteral("Fecha Baja"), fecha_baja);
    pair(6, 2, QStringLiteral("Motivo Baja"), motivo_baja);
    pair(7, 0, QStringLiteral("E-Mail"), email, 3);
    pair(8, 0, QStringLiteral("CBU"), cbu);
    QLabel* lInicio = pair(8, 2, QStringLiteral("Fecha inicial Reg.Af."), fecha_inicio);
    // The start date is hidden but is still set by Nuevo and saved by Grabar.
    lInicio->hide();
    fecha_inicio->hide();
    pair(9, 0, QStringLiteral("Edificio"), edificio);
    pair(9, 2, QStringLiteral("Convenio Colectivo de Trabajo Nro."), convenio);
    pair(10, 0, QStringLiteral("Domicilio Laboral"), domlab, 3);
    pair(11, 0, QStringLiteral("Telefono Laboral"), tellab);
    grid->addWidget(loclab, 11, 2);
    loclab->hide();
    pair(12, 0, QStringLiteral("E-Mail Laboral"), maillab, 3);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::ClickFocus);
        b->setAutoDefault(false);
        return b;
    };
    Button3 = button("Button3", QStringLiteral("Nuevo Legajo"));
    Button4 = button("Button4", QStringLiteral("Grabar Legajo"));
    Button5 = button("Button5", QStringLiteral("Borrar Legajo"));
    Button6 = button("Button6", QStringLiteral("Imprimir Legajo"));
    // Printing stays hidden; Button6Click is still connected below.
    Button6->hide();
    Button1 = button("Button1", QStringLiteral("Buscar Legajo"));
    Button2 = button("Button2", QStringLiteral("Salir"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Button3, Button4, Button5, Button6, Button1, Button2}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The member box and the locality code are no tab stops, so Tab never lands on them; they
    // sit in the chain where they are on screen only so that Tab from them, once reached by
    // their keys, goes on to the next field instead of back to the first.
    QWidget* order[] = {cuil,      afiliado, nombre,  tipo_dni,   nro_dni,     nacimiento, localidad,
                        domicilio, telefono, celular, fecha_baja, motivo_baja, email,      cbu,
                        convenio,  edificio, domlab,  tellab,     maillab};
    // Each call chains one field to the next, so Tab follows the array in screen order.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    // Leaving the CUIL field runs the record look-up; leaving the locality code checks that code.
    widgets::onExit(cuil, this, &TFlegajos::legajoExit);
    widgets::onExit(localidad, this, &TFlegajos::localidadExit);
    connect(Button1, &QPushButton::clicked, this, &TFlegajos::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFlegajos::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFlegajos::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TFlegajos::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TFlegajos::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TFlegajos::Button6Click);
    widgets::atajo(this, Button3, QKeySequence(Qt::ALT | Qt::Key_N));
    widgets::atajo(this, Button4, QKeySequence(Qt::ALT | Qt::Key_G));
    widgets::atajo(this, Button5, QKeySequence(Qt::ALT | Qt::Key_B));
    widgets::atajo(this, Button6, QKeySequence(Qt::ALT | Qt::Key_I));
    widgets::atajo(this, Button1, QKeySequence(Qt::ALT | Qt::Key_U));
    widgets::atajo(this, Button2, QKeySequence(Qt::ALT | Qt::Key_S));
    // The member check box and the locality code are no Tab stops (they take the focus on a
    // click only): these keys reach them without the mouse.
    widgets::teclaDeCampo(this, afiliado, QKeySequence(Qt::ALT | Qt::Key_A));
    widgets::teclaDeCampo(this, localidad, QKeySequence(Qt::ALT | Qt::Key_L));

    cuil->setFocus(Qt::OtherFocusReason);
    // Marked after all defaults are in place, so "DNI", "502/07" and "Activo" do not count as
    // unsaved changes.
    cambios_.marcarGrabado();
}

TFlegajos::~TFlegajos() = default;

void TFlegajos::closeEvent(QCloseEvent* event) {
    // Declining to leave ignores the event and keeps the record on screen.
    if (cambios_.hayCambios() &&
        !salirSinGrabar(QStringLiteral("El legajo tiene cambios sin grabar. \u00BFSalir sin grabar?"))) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TFlegajos::legajoExit() {
    // The record on screen is already this CUIL's (or the new one prepared for it): looking
    // it up again would put back what the user has typed since.
    if (cuilBuscado_ == cuil::toKey(cuil->editText())) return;
    // For example, after "20-12345678-9" was loaded, leaving the field with the same number keeps
    // the screen as it is; any other number is looked up.
    buscarLegajo();
}

void TFlegajos::buscarLegajo() {
    // One DatosLegajos serves both the record read and the workplace read below.
    legajos_datos::DatosLegajos datos(Tlegajo);
    const QString clave = cuil::toKey(cuil->editText());
    if (const std::optional<tablas::LegajoConCiudad> registro = datos.buscar(clave)) {
        llenarDesdeRegistro(*registro);
    } else {
        // limpiarcampos clears the CUIL too, so the typed text is kept aside and put back.
        cuilGuardado_ = cuil->editText();
        limpiarcampos();
        cuil->setEditText(cuilGuardado_);
        tipo_dni->setText(QStringLiteral("DNI"));
        convenio->setText(QStringLiteral("502/07"));
        // The box cannot be changed here, so a new record is "Activo", as the box shows it,
        // and shows so again when it is opened after saving.
        categoria->setItemIndex(0);
        // No company data yet: the workplace fields start empty.
        const legajos_datos::LugarDeTrabajo lugar = datos.lugarDeTrabajo().value_or(legajos_datos::LugarDeTrabajo{});
        // A new record's own locality starts as the workplace locality, and loclab carries the
        // same code for localidad_laboral.
        localidad->setText(lugar.localidad);
        loclab->setText(lugar.localidad);
        domlab->setText(lugar.domicilio);
        tellab->setText(lugar.telefono);
        // The member box and the locality code are outside the Tab order: the focus is in one
        // of them only because the user took it there with its key or a click, and stays.
        QWidget* foco = QApplication::focusWidget();
        if (foco != localidad && foco != afiliado) nombre->setFocus(Qt::OtherFocusReason);
    }
    // Set on both branches, so a new record being typed is not wiped by leaving the CUIL field
    // again.
    cuilBuscado_ = clave;
    // Fills Edit11 with the locality name, which the new-record branch did not set; an unknown
    // code warns and puts the focus on it.
    localidadExit();
    // Whatever the look-up put on screen becomes the baseline for unsaved changes.
    cambios_.marcarGrabado();
}

void TFlegajos::llenarDesdeRegistro(const tablas::LegajoConCiudad& registro) {
    const tablas::Legajo& l = registro.legajo;
    // An integer column without a value shows as 0, as the form has always read it.
    auto entero = [](const std::optional<qint64>& v) { return int(v.value_or(0)); };
    nombre->setText(l.nombre);
    afiliado->setChecked(entero(l.afiliado) != 0);
    nroafiliado->setValue(db::Decimal::fromInt(entero(l.nro_afiliado)));
    // An empty stored type shows as "DNI", the same default a new record gets.
    tipo_dni->setText(l.tipo_dni.isEmpty() ? QStringLiteral("DNI") : l.tipo_dni);
    nro_dni->setText(l.nro_dni);
    domicilio->setText(l.domicilio);
    telefono->setText(l.telefono);
    nacimiento->setDate(l.nacimiento);
    localidad->setText(l.localidad);
    Edit11->setText(registro.ciudad);
    // The stored category and leaving reason are used directly as combo indexes.
    categoria->setItemIndex(entero(l.categoria));
    fecha_baja->setDate(l.fecha_baja);
    fecha_inicio->setDate(l.fecha_inicio);
    motivo_baja->setItemIndex(entero(l.motivo_baja));
    email->setText(l.mail);
    cbu->setText(l.cbu);
    edificio->setText(l.edificio);
    convenio->setText(l.convenio);
    celular->setText(l.celular);
    domlab->setText(l.domicilio_laboral);
    loclab->setText(l.localidad_laboral);
    tellab->setText(l.telefono_laboral);
    maillab->setText(l.mail_laboral);
}

void TFlegajos::Button1Click() {
    // buscar reports whether a member was chosen. The look-up is called here because no field is
    // left, and it skips legajoExit's check, so choosing the CUIL already on screen reloads it.
    const bool elegido = buscar(this, QStringLiteral("afiliado"), [this](TFbuscador& b) {
        // The search row holds the stored key; toShown adds the dashes back.
        cuil->setEditText(cuil::toShown(b.campo(QStringLiteral("cuil")).asString()));
    });
    if (elegido) buscarLegajo();
}

void TFlegajos::localidadDblClick() {
    // Code and name both come from the chosen row, so no look-up by code follows.
    buscar(this, QStringLiteral("localidad"), [this](TFbuscador& b) {
        localidad->setText(b.campo(QStringLiteral("codigo")).asString());
        Edit11->setText(b.campo(QStringLiteral("nombre")).asString());
    });
}

void TFlegajos::localidadExit() {
    // An empty code is accepted without a look-up.
    if (localidad->text().isEmpty()) return;
    if (const std::optional<QString> n = legajos_datos::DatosLegajos(Tlegajo).nombreLocalidad(localidad->text())) {
        Edit11->setText(*n);
    } else {
        // The focus goes back to the code; since it is read-only, only the search can change it.
        modal::message(this, QString::fromUtf8(kNoLocalidad));
        localidad->setFocus(Qt::OtherFocusReason);
    }
}

void TFlegajos::limpiarcampos() {
    // Forgetting the last key makes the next exit from the CUIL field look up whatever is typed.
    cuilBuscado_.reset();
    cuil->setEditText(QString());
    nroafiliado->setValue(db::Decimal());
    nombre->clear();
    afiliado->setChecked(false);
    for (QLineEdit* e : {tipo_dni, nro_dni}) e->clear();
    nacimiento->setDate(QDate());
    for (QLineEdit* e : {domicilio, telefono, localidad, Edit11}) e->clear();
    categoria->setItemIndex(-1);
    fecha_inicio->setDate(QDate());
    fecha_baja->setDate(QDate());
    motivo_baja->setItemIndex(-1);
    for (QLineEdit* e : {email, cbu, edificio, convenio, celular, domlab, tellab, maillab}) e->clear();
}

void TFlegajos::Button2Click() { close(); }

void TFlegajos::Button3Click() {
    limpiarcampos();
    // The hidden start date becomes today and is saved with the record.
    fecha_inicio->setDate(QDate::currentDate());
    cuil->setFocus(Qt::OtherFocusReason);
    // The empty form is the baseline, so closing right away does not ask.
    cambios_.marcarGrabado();
}

void TFlegajos::Button4Click() {
    // The checks run in this order and stop at the first failure, with the focus put on the field
    // at fault; a CUIL with no digit at all, blank or only separators, is refused.
    if (cuil::hasNoDigits(cuil->editText())) {
        modal::message(this, QStringLiteral("El numero de CUIL no puede ser nulo."));
        cuil->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (nro_dni->text().isEmpty()) {
        modal::message(this, QStringLiteral("Debe ingresar el Nro.de documento."));
        nro_dni->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The document number must be digits only and within range, as the message spells out.
    if (!reglas::nroDocumentoValido(nro_dni->text())) {
        modal::message(this, QStringLiteral("El Nro.de documento debe tener solo digitos y no ser mayor que "
                                            "2147483647."));
        nro_dni->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (nombre->text().isEmpty()) {
        modal::message(this, QStringLiteral("Debe ingresar el Nombre."));
        nombre->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A complete CUIL whose check digit fails is most likely mistyped; the clerk may still
    // keep it, since stored records must go on working.
    if (cuil::checkDigit(cuil->editText()) == cuil::CheckDigit::Wrong &&
        MsgBox(QStringLiteral("C.U.I.L. invalido"),
               QStringLiteral("El CUIL ingresado no es valido (digito verificador). \u00BFGrabar de todos modos?"),
               mtWarning, {QStringLiteral("Si"), QStringLiteral("No")}, 1) != 0) {
        // MsgBox returns the pressed button's index; anything but 0 ("Si") goes back to the CUIL.
        cuil->setFocus(Qt::OtherFocusReason);
        return;
    }
    tablas::Legajo l;
    // Stored without dashes: "20-12345678-9" becomes "20123456789".
    l.cuil = cuil::toKey(cuil->editText());
    // Name, document and locality codes are trimmed; the other texts are stored as typed.
    l.nombre = nombre->text().trimmed();
    l.tipo_dni = tipo_dni->text().trimmed();
    l.nro_dni = nro_dni->text().trimmed();
    l.nacimiento = nacimiento->date();
    l.localidad = localidad->text().trimmed();
    l.categoria = categoria->itemIndex();
    l.afiliado = afiliado->isChecked() ? 1 : 0;
    // The legajo number is always stored as 1, whatever the hidden box holds.
    l.nro_afiliado = 1;
    l.domicilio = domicilio->text();
    l.telefono = telefono->text();
    l.fecha_baja = fecha_baja->date();
    l.fecha_inicio = fecha_inicio->date();
    // The screen index of the leaving reason goes through reglas::motivoBajaAlmacenado rather than
    // being stored as is.
    l.motivo_baja = reglas::motivoBajaAlmacenado(motivo_baja->itemIndex());
    l.mail = email->text();
    l.cbu = cbu->text();
    l.celular = celular->text();
    l.convenio = convenio->text();
    l.edificio = edificio->text();
    l.domicilio_laboral = domlab->text();
    l.localidad_laboral = loclab->text().trimmed();
    l.telefono_laboral = tellab->text();
    l.mail_laboral = maillab->text();
    if (!espera::sobre(Tlegajo.database(), [&] { return legajos_datos::DatosLegajos(Tlegajo).grabar(l); })) {
        // On failure neither cuilBuscado_ nor cambios_ changes, so the edits still count as
        // unsaved.
        modal::message(this, QStringLiteral("Se produjo un error.El Legajo no fue grabado."));
        return;
    }
    // Remembering the saved key keeps a later exit from the CUIL field from reloading the record.
    cuilBuscado_ = l.cuil;
    cambios_.marcarGrabado();
    modal::message(this, QStringLiteral("La Grabacion fue exitosa!!!"));
}

void TFlegajos::Button5Click() {
    // The question shows the CUIL as typed, dashes included.
    const QString pregunta = QStringLiteral("Borra el CUIL Nro.") + cuil->editText().trimmed();
    legajos_datos::DatosLegajos datos(Tlegajo);
    const bool borrar = modal::okCancel(this, QStringLiteral("Borrar Legajo "), pregunta);
    // The key is taken before the wait, and only this key is deleted.
    const QString borrado = cuil::toKey(cuil->editText());
    // Cancel too ends the operation with a commit and an empty window.
    if (espera::sobre(Tlegajo.database(), [&] {
            if (borrar) datos.borrar(borrado);
            return datos.confirmar();
        })) {
        limpiarcampos();
        cuil->setFocus(Qt::OtherFocusReason);
        cambios_.marcarGrabado();
    } else {
        // On failure the record stays on screen unchanged.
        modal::message(this, QStringLiteral("Se produjo un error en el borrado.No se realiza ninguna accion."));
    }
}

void TFlegajos::Button6Click() {
    report::Data datos;
    // The report gets the CUIL as shown, with dashes, under the parameter "kod".
    datos.params.insert(QStringLiteral("kod"), cuil->editText());
    report::run(this, QStringLiteral("legajo.rep"), QStringLiteral("Impresion Legajo"), datos);
}
