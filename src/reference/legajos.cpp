#include "reference/legajos.h"

#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/modulo_database.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "reference/buscador.h"
#include "core/cuil.h"
#include "reference/reglas.h"
#include "report/report.h"
#include "widgets/datebox.h"
#include "widgets/focusexit.h"
#include "widgets/keyfilters.h"
#include "widgets/listcombo.h"
#include "widgets/maskedit.h"
#include "widgets/numberbox.h"

namespace {
const char* kNoLocalidad = "No existe ese Codigo de Localidad.Vuelva a Intentarlo";
}

TFlegajos::TFlegajos(QWidget* parent)
    : QWidget(parent), Tlegajo(DataModule1->ibd1), sqlegajo(DataModule1->ibd1, Tlegajo) {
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
        return e;
    };
    auto digits = [](QLineEdit* e) {
        widgets::installDigitsOnly(e);
        return e;
    };

    cuil = widgets::MaskEdit::cuil(this);
    cuil->setObjectName(QStringLiteral("cuil"));
    afiliado = new QCheckBox(QStringLiteral("Es Afiliado al Sindicato"), this);
    afiliado->setObjectName(QStringLiteral("afiliado"));
    afiliado->setLayoutDirection(Qt::RightToLeft);
    afiliado->setFocusPolicy(Qt::ClickFocus);
    nroafiliado = new widgets::NumberBox(this);
    nroafiliado->setObjectName(QStringLiteral("nroafiliado"));
    nroafiliado->setIntegerOnly(true);
    nroafiliado->setValue(1);
    nombre = edit("nombre", 40);
    tipo_dni = edit("tipo_dni", 3);
    widgets::makeUpperCase(tipo_dni);
    tipo_dni->setText(QStringLiteral("DNI"));
    tipo_dni->setMaximumWidth(50);
    nro_dni = digits(edit("nro_dni", 10));
    nro_dni->setAccessibleName(QStringLiteral("Tipo y Nro.DNI"));  // shares the type's label
    nacimiento = new widgets::DateBox(this);
    nacimiento->setObjectName(QStringLiteral("nacimiento"));
    localidad = edit("localidad", 3);
    localidad->setReadOnly(true);
    widgets::makeUpperCase(localidad);
    localidad->setFocusPolicy(Qt::ClickFocus);
    localidad->installEventFilter(this);
    Edit11 = new QLineEdit(this);
    Edit11->setObjectName(QStringLiteral("Edit11"));
    Edit11->setReadOnly(true);
    Edit11->setFocusPolicy(Qt::ClickFocus);
    Edit11->setAccessibleName(QStringLiteral("Nombre de la localidad"));
    domicilio = edit("domicilio", 30);
    telefono = digits(edit("telefono", 20));
    categoria = new widgets::ListCombo(
        {QStringLiteral("Activo"), QStringLiteral("Prejubilado"), QStringLiteral("Jubilado"),
         QStringLiteral("Cesante"), QStringLiteral("No Afiliado")},
        this);
    categoria->setObjectName(QStringLiteral("categoria"));
    categoria->setInitialText(QStringLiteral("Activo"));
    categoria->setEnabled(false);
    celular = digits(edit("celular", 20));
    fecha_baja = new widgets::DateBox(this);
    fecha_baja->setObjectName(QStringLiteral("fecha_baja"));
    motivo_baja = new widgets::ListCombo({QStringLiteral("Renuncia Laboral"), QStringLiteral("Despido"),
                                          QStringLiteral("Fallecimiento"), QStringLiteral("Fin Contrato"),
                                          QString()},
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
    auto pair = [&](int row, int col, const QString& text, QWidget* field, int span = 1) {
        QLabel* l = label(text, field);
        grid->addWidget(l, row, col);
        grid->addWidget(field, row, col + 1, 1, span);
        return l;
    };
    pair(0, 0, QStringLiteral("C.U.I.L"), cuil);
    grid->addWidget(afiliado, 0, 2, 1, 2, Qt::AlignLeft);
    QLabel* lNro = pair(0, 4, QStringLiteral("Nro.de Legajo"), nroafiliado);
    lNro->hide();
    nroafiliado->hide();
    pair(1, 0, QStringLiteral("Nombre y Apellido"), nombre, 3);
    auto* dni = new QHBoxLayout;
    dni->addWidget(tipo_dni);
    dni->addWidget(nro_dni, 1);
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
    Button6->hide();
    Button1 = button("Button1", QStringLiteral("Buscar Legajo"));
    Button2 = button("Button2", QStringLiteral("Salir"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Button3, Button4, Button5, Button6, Button1, Button2}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    QWidget* order[] = {cuil,       nombre,      tipo_dni, nro_dni, nacimiento, domicilio,
                        telefono,   celular,     fecha_baja, motivo_baja, email, cbu,
                        convenio,   edificio,    domlab,   tellab,  maillab};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    widgets::onExit(cuil, this, &TFlegajos::legajoExit);
    widgets::onExit(localidad, this, &TFlegajos::localidadExit);
    connect(Button1, &QPushButton::clicked, this, &TFlegajos::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFlegajos::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFlegajos::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TFlegajos::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TFlegajos::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TFlegajos::Button6Click);

    cuil->setFocus(Qt::OtherFocusReason);
}

TFlegajos::~TFlegajos() = default;

bool TFlegajos::eventFilter(QObject* watched, QEvent* event) {
    if (watched == localidad && event->type() == QEvent::MouseButtonDblClick) {
        localidadDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFlegajos::legajoExit() {
    Tlegajo.setActive(true);
    sqlegajo.clear();
    sqlegajo.add(QStringLiteral("select \"lg\".*,\"l\".\"nombre\" as \"city\" "));
    sqlegajo.add(QStringLiteral("from \"legajos\" \"lg\" "));
    sqlegajo.add(QStringLiteral("left join \"localidad\" \"l\" on \"l\".\"codigo\" = \"lg\".\"localidad\" "));
    sqlegajo.add(QStringLiteral("where \"lg\".\"cuil\" = :kod"));
    sqlegajo.setString(QStringLiteral("kod"), cuil::toKey(cuil->editText()));
    sqlegajo.execute();
    if (sqlegajo.recordCount() > 0) {
        llenarDesdeRegistro();
        sqlegajo.close();
    } else {
        cuilGuardado_ = cuil->editText();
        limpiarcampos();
        cuil->setEditText(cuilGuardado_);
        tipo_dni->setText(QStringLiteral("DNI"));
        convenio->setText(QStringLiteral("502/07"));
        sqlegajo.close();
        sqlegajo.clear();
        sqlegajo.add(QStringLiteral("select * from \"empresa\""));
        sqlegajo.execute();
        if (sqlegajo.recordCount() > 0) {
            const QString loc = sqlegajo.field(QStringLiteral("localidad")).asString().trimmed();
            localidad->setText(loc);
            loclab->setText(loc);
            domlab->setText(sqlegajo.field(QStringLiteral("domicilio")).asString().trimmed());
            tellab->setText(sqlegajo.field(QStringLiteral("telefono")).asString().trimmed());
        } else {
            // No company data yet: the workplace fields start empty.
            localidad->clear();
            loclab->clear();
            domlab->clear();
            tellab->clear();
        }
        sqlegajo.close();
        nombre->setFocus(Qt::OtherFocusReason);
    }
    localidadExit();
    Tlegajo.setActive(false);
}

void TFlegajos::llenarDesdeRegistro() {
    auto s = [this](const char* column) { return sqlegajo.field(QString::fromLatin1(column)).asString(); };
    auto i = [this](const char* column) { return sqlegajo.field(QString::fromLatin1(column)).asInteger(); };
    auto d = [this](const char* column) { return sqlegajo.field(QString::fromLatin1(column)).asDate(); };
    nombre->setText(s("nombre"));
    afiliado->setChecked(i("afiliado") != 0);
    nroafiliado->setValue(double(i("nro_afiliado")));
    const QString td = s("tipo_dni");
    tipo_dni->setText(td.isEmpty() ? QStringLiteral("DNI") : td);
    nro_dni->setText(s("nro_dni"));
    domicilio->setText(s("domicilio"));
    telefono->setText(s("telefono"));
    nacimiento->setDate(d("nacimiento"));
    localidad->setText(s("localidad"));
    Edit11->setText(s("city"));
    categoria->setItemIndex(int(i("categoria")));
    fecha_baja->setDate(d("fecha_baja"));
    fecha_inicio->setDate(d("fecha_inicio"));
    motivo_baja->setItemIndex(int(i("motivo_baja")));
    email->setText(s("mail"));
    cbu->setText(s("cbu"));
    edificio->setText(s("edificio"));
    convenio->setText(s("convenio"));
    celular->setText(s("celular"));
    domlab->setText(s("domicilio_laboral"));
    loclab->setText(s("localidad_laboral"));
    tellab->setText(s("telefono_laboral"));
    maillab->setText(s("mail_laboral"));
}

void TFlegajos::Button1Click() {
    const bool elegido = buscar(this, QStringLiteral("afiliado"), [this](TFbuscador& b) {
        cuil->setEditText(cuil::toShown(b.campo(QStringLiteral("cuil")).asString()));
    });
    if (elegido) legajoExit();
}

void TFlegajos::localidadDblClick() {
    buscar(this, QStringLiteral("localidad"), [this](TFbuscador& b) {
        localidad->setText(b.campo(QStringLiteral("codigo")).asString());
        Edit11->setText(b.campo(QStringLiteral("nombre")).asString());
    });
}

void TFlegajos::localidadExit() {
    if (localidad->text().isEmpty()) return;
    Tlegajo.setActive(true);
    sqlegajo.clear();
    sqlegajo.add(QStringLiteral("select \"nombre\" from \"localidad\" where \"codigo\" = :k"));
    sqlegajo.setString(QStringLiteral("k"), localidad->text());
    sqlegajo.execute();
    if (sqlegajo.recordCount() > 0) {
        Edit11->setText(sqlegajo.field(QStringLiteral("nombre")).asString());
    } else {
        modal::message(this, QString::fromUtf8(kNoLocalidad));
        localidad->setFocus(Qt::OtherFocusReason);
    }
    sqlegajo.close();
    Tlegajo.setActive(false);
}

void TFlegajos::limpiarcampos() {
    cuil->setEditText(QString());
    nroafiliado->setValue(0);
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
    fecha_inicio->setDate(QDate::currentDate());
    cuil->setFocus(Qt::OtherFocusReason);
}

void TFlegajos::Button4Click() {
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
    if (nombre->text().isEmpty()) {
        modal::message(this, QStringLiteral("Debe ingresar el Nombre."));
        nombre->setFocus(Qt::OtherFocusReason);
        return;
    }
    Tlegajo.setActive(true);
    sqlegajo.close();
    sqlegajo.clear();
    sqlegajo.add(QStringLiteral(
        "update or insert into \"legajos\" values (:cuil,:n,0,:td,:nd,:nac,:loc,0,:cat,:af,:naf,:dom,:tel,:fb,:fi,"
        ":mtb,:email,:cbu,:cel,:conv,:edif,:domlab,:loclab,:tellab,:maillab)"));
    sqlegajo.setString(QStringLiteral("cuil"), cuil::toKey(cuil->editText()));
    sqlegajo.setString(QStringLiteral("n"), nombre->text().trimmed());
    sqlegajo.setString(QStringLiteral("td"), tipo_dni->text().trimmed());
    sqlegajo.setString(QStringLiteral("nd"), nro_dni->text().trimmed());
    sqlegajo.setDate(QStringLiteral("nac"), nacimiento->date());
    sqlegajo.setString(QStringLiteral("loc"), localidad->text().trimmed());
    sqlegajo.setInteger(QStringLiteral("cat"), categoria->itemIndex());
    sqlegajo.setInteger(QStringLiteral("af"), afiliado->isChecked() ? 1 : 0);
    sqlegajo.setInteger(QStringLiteral("naf"), 1);
    sqlegajo.setString(QStringLiteral("dom"), domicilio->text());
    sqlegajo.setString(QStringLiteral("tel"), telefono->text());
    sqlegajo.setDate(QStringLiteral("fb"), fecha_baja->date());
    sqlegajo.setDate(QStringLiteral("fi"), fecha_inicio->date());
    sqlegajo.setInteger(QStringLiteral("mtb"), reglas::motivoBajaAlmacenado(motivo_baja->itemIndex()));
    sqlegajo.setString(QStringLiteral("email"), email->text());
    sqlegajo.setString(QStringLiteral("cbu"), cbu->text());
    sqlegajo.setString(QStringLiteral("cel"), celular->text());
    sqlegajo.setString(QStringLiteral("conv"), convenio->text());
    sqlegajo.setString(QStringLiteral("edif"), edificio->text());
    sqlegajo.setString(QStringLiteral("domlab"), domlab->text());
    sqlegajo.setString(QStringLiteral("loclab"), loclab->text().trimmed());
    sqlegajo.setString(QStringLiteral("tellab"), tellab->text());
    sqlegajo.setString(QStringLiteral("maillab"), maillab->text());
    sqlegajo.execute();
    sqlegajo.close();
    try {
        const db::RollbackOnExit fin(Tlegajo);
        Tlegajo.commit();
    } catch (const db::DbError&) {
        modal::message(this, QStringLiteral("Se produjo un error.El Legajo no fue grabado."));
        Tlegajo.setActive(false);
        return;
    }
    modal::message(this, QStringLiteral("La Grabacion fue exitosa!!!"));
    Tlegajo.setActive(false);
}

void TFlegajos::Button5Click() {
    const QString pregunta = QStringLiteral("Borra el CUIL Nro.") + cuil->editText().trimmed();
    Tlegajo.setActive(true);
    if (modal::okCancel(this, QStringLiteral("Borrar Legajo "), pregunta)) {
        sqlegajo.close();
        sqlegajo.clear();
        sqlegajo.add(QStringLiteral("delete from \"legajos\" where \"cuil\" = :kk"));
        sqlegajo.setString(QStringLiteral("kk"), cuil::toKey(cuil->editText()));
        sqlegajo.execute();
    }
    try {
        const db::RollbackOnExit fin(Tlegajo);
        Tlegajo.commit();
        limpiarcampos();
        cuil->setFocus(Qt::OtherFocusReason);
    } catch (const db::DbError&) {
        modal::message(this, QStringLiteral("Se produjo un error en el borrado.No se realiza ninguna accion."));
    }
    sqlegajo.close();
    Tlegajo.setActive(false);
}

void TFlegajos::Button6Click() {
    report::Data datos;
    datos.params.insert(QStringLiteral("kod"), cuil->editText());
    report::run(this, QStringLiteral("legajo.rep"), QStringLiteral("Impresion Legajo"), datos);
}
