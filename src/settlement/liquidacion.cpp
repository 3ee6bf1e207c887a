#include "settlement/liquidacion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "core/CustomMsgBox.h"
#include "core/cuil.h"
#include "core/modulo_database.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "settlement/periodo.h"
#include "settlement/rxliq.h"

using namespace settlement;

namespace {

enum ConceptoCampo { cCodigo, cAfiliado, cValor };

memtable::NumberEdit* cajaTotal(QWidget* parent, const char* name, int left, int width) {
    auto* e = new memtable::NumberEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(left, 263, width, 21);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setDisplayFormat(QStringLiteral(",0.00;-,0.00"));
    e->setZeroEmpty(true);
    return e;
}

memtable::NumberEdit* editorCelda(QWidget* parent, const char* name) {
    auto* e = new memtable::NumberEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(QStringLiteral("#######0.00"));
    e->setAllowNegative(true);
    e->hide();
    return e;
}

QPushButton* boton(QWidget* parent, const char* name, const QString& text, const QRect& r) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(r);
    b->setFocusPolicy(Qt::ClickFocus);  // not a tab stop, but a click still takes the focus
    return b;
}

}  // namespace

TFliquidacion::TFliquidacion(QWidget* parent)
    : QWidget(parent),
      tliq(DataModule1->ibd1, db::Transaction::readCommitted()),
      sqlliq(DataModule1->ibd1, tliq) {
    setObjectName(QStringLiteral("Fliquidacion"));
    setWindowTitle(QStringLiteral("Liquidacion"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(834, 317);
    setMinimumSize(834, 317);
    setMaximumSize(834, 329);

    Label1 = new QLabel(QStringLiteral("Periodo"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(26, 7);
    periodo = new QLineEdit(this);
    periodo->setObjectName(QStringLiteral("periodo"));
    periodo->setGeometry(68, 4, 40, 21);
    periodo->setMaxLength(4);
    // Typed keys are filtered one by one; the validator also refuses pasted letters.
    periodo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), periodo));
    periodo->installEventFilter(this);
    Label1->setBuddy(periodo);
    Label2 = new QLabel(QStringLiteral("(mmaa)"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(114, 8);

    Button3 = boton(this, "Button3", QStringLiteral("Traer ultimo Periodo liquidado"), QRect(209, 0, 166, 25));

    Rxliq = new memtable::MemTable(camposRxliq(), this);
    Rxliq->setObjectName(QStringLiteral("Rxliq"));
    Rxliq->beforePost = [this](int row) { RxliqBeforePost(row); };
    Rxconcepto = new memtable::MemTable({{QStringLiteral("codigo"), memtable::FieldType::Integer},
                                         {QStringLiteral("afiliado"), memtable::FieldType::SmallInt},
                                         {QStringLiteral("valor"), memtable::FieldType::Currency}},
                                        this);
    Rxconcepto->setObjectName(QStringLiteral("Rxconcepto"));

    JvDBGrid1 = new memtable::Grid(this);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setGeometry(2, 31, 824, 228);
    JvDBGrid1->setRowHeights(17, 17);
    DBFloatEdit1 = editorCelda(JvDBGrid1->viewport(), "DBFloatEdit1");
    DBFloatEdit2 = editorCelda(JvDBGrid1->viewport(), "DBFloatEdit2");
    DBFloatEdit3 = editorCelda(JvDBGrid1->viewport(), "DBFloatEdit3");
    DBFloatEdit4 = editorCelda(JvDBGrid1->viewport(), "DBFloatEdit4");
    DBFloatEdit5 = editorCelda(JvDBGrid1->viewport(), "DBFloatEdit5");
    JvDBGrid1->setTable(Rxliq);
    const Qt::Alignment centro = Qt::AlignHCenter | Qt::AlignVCenter;
    const Qt::Alignment izquierda = Qt::AlignLeft | Qt::AlignVCenter;
    auto salario = [this] { DBFloatEdit1Exit(); };
    auto importe = [this] { DBFloatEdit4Exit(); };
    JvDBGrid1->setColumns({
        {QStringLiteral("cuil"), QStringLiteral("CUIL"), 93, true, centro, nullptr, {}},
        {QStringLiteral("nombre"), QStringLiteral("Nombre"), 213, true, centro, nullptr, {}},
        {QStringLiteral("afiliado"), QStringLiteral("Afiliado"), 36, false, izquierda, nullptr, {}},
        {QStringLiteral("sueldo"), QStringLiteral("Sueldo"), 86, false, centro, DBFloatEdit1, salario},
        {QStringLiteral("cta_sind"), QStringLiteral("Cta.Sindical"), 75, false, centro, DBFloatEdit2, importe},
        {QStringLiteral("cont_sol"), QStringLiteral("Cont.Solidaria"), 78, false, centro, DBFloatEdit3, importe},
        {QStringLiteral("servicios"), QStringLiteral("Servicios"), 56, false, centro, DBFloatEdit4, importe},
        {QStringLiteral("ajustes"), QStringLiteral("Ajustes"), 61, false, centro, DBFloatEdit5, importe},
        {QStringLiteral("total"), QStringLiteral("Total"), 82, true, centro, nullptr, {}},
    });

    FloatEdit1 = cajaTotal(this, "FloatEdit1", 425, 72);
    FloatEdit2 = cajaTotal(this, "FloatEdit2", 504, 73);
    FloatEdit3 = cajaTotal(this, "FloatEdit3", 584, 65);
    FloatEdit5 = cajaTotal(this, "FloatEdit5", 656, 76);
    FloatEdit4 = cajaTotal(this, "FloatEdit4", 739, 78);

    Button2 = boton(this, "Button2", QStringLiteral("Grabar liquidacion"), QRect(40, 284, 123, 25));
    Button1 = boton(this, "Button1", QStringLiteral("Salir"), QRect(209, 284, 75, 25));
    connect(Button1, &QPushButton::clicked, this, &TFliquidacion::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFliquidacion::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFliquidacion::Button3Click);

    setTabOrder(periodo, JvDBGrid1);
    FormCreate();
}

TFliquidacion::~TFliquidacion() {
    closing_ = true;
    periodo->removeEventFilter(this);
    // No handler leaves tliq active; should one ever do, what it held is not committed.
    const db::RollbackOnExit fin(tliq);
}

void TFliquidacion::closeEvent(QCloseEvent* event) {
    closing_ = true;
    QWidget::closeEvent(event);
}

void TFliquidacion::FormCreate() {
    cargado_ = false;
    db::RollbackOnExit fin(tliq);
    tliq.setActive(true);
    {
        memtable::ControlsDisabled sr(Rxconcepto);
        sqlliq.setSql(QStringLiteral("select * from \"conceptos\" order by \"codigo\""));
        sqlliq.execute();
        while (!sqlliq.eof()) {
            const int r = Rxconcepto->append();
            Rxconcepto->setValue(r, cCodigo, sqlliq.field(QStringLiteral("codigo")).asInteger());
            Rxconcepto->setValue(r, cAfiliado, sqlliq.field(QStringLiteral("afiliados")).asInteger());
            Rxconcepto->setValue(r, cValor, sqlliq.field(QStringLiteral("valor")).asMoney().toDouble());
            Rxconcepto->post();
            sqlliq.next();
        }
        sqlliq.close();
    }
    {
        memtable::ControlsDisabled sr(Rxliq);
        sqlliq.setSql(QStringLiteral("select * from \"legajos\" where \"motivo_baja\" = -1 order by \"cuil\""));
        sqlliq.execute();
        while (!sqlliq.eof()) {
            const int r = Rxliq->append();
            Rxliq->setValue(r, rxliq::cuil, cuil::toShown(sqlliq.field(QStringLiteral("cuil")).asString()));
            Rxliq->setValue(r, rxliq::nombre, sqlliq.field(QStringLiteral("nombre")).asString());
            Rxliq->setValue(r, rxliq::afiliado, sqlliq.field(QStringLiteral("afiliado")).asInteger() == 1);
            Rxliq->post();
            sqlliq.next();
        }
        sqlliq.close();
        Rxliq->first();
    }
    tliq.setActive(false);
    cargado_ = true;
}

bool TFliquidacion::eventFilter(QObject* watched, QEvent* event) {
    if (watched == periodo) {
        if (event->type() == QEvent::KeyPress && periodoKeyPress(static_cast<QKeyEvent*>(event))) return true;
        if (event->type() == QEvent::FocusOut) {
            // Leaving the box for another control of this window checks the period; a menu
            // opened on the box, another window coming forward (also another window of the
            // frame, which shares its top-level window) or this one closing does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            QWidget* hacia = QApplication::focusWidget();  // already the new focus
            const bool otraVentana = hacia && hacia != this && !isAncestorOf(hacia);
            if (!closing_ && isVisible() && !otraVentana && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason)
                periodoExit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Only the digits and Backspace get through; any other character is dropped with a beep.
// Keys that type nothing (Tab, arrows, Delete) and shortcuts keep working. Delete is named
// because X11 gives it the character DEL as its text.
bool TFliquidacion::periodoKeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete || event->key() == Qt::Key_Tab ||
        event->key() == Qt::Key_Backtab)
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QString text = event->text();
    if (text.isEmpty()) return false;
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return false;
    QApplication::beep();
    return true;
}

void TFliquidacion::periodoExit() {
    const QString texto = completarPeriodo(periodo->text());
    if (texto != periodo->text()) periodo->setText(texto);
    const PeriodoEstado estado = verificarPeriodo(texto);
    if (estado == PeriodoEstado::Correcto) return;
    modal::message(this, mensajePeriodo(estado));
    periodo->setFocus();
}

std::vector<Concepto> TFliquidacion::conceptos() const {
    std::vector<Concepto> v;
    v.reserve(Rxconcepto->recordCount());
    for (int r = 0; r < Rxconcepto->recordCount(); ++r)
        v.push_back({int(Rxconcepto->asInteger(r, cCodigo)), Rxconcepto->asCurrency(r, cValor)});
    return v;
}

void TFliquidacion::DBFloatEdit1Exit() {
    const int row = Rxliq->recNo();
    if (row < 0) return;
    const double s = Rxliq->asCurrency(row, rxliq::sueldo);
    if (s == 0) return;  // the line keeps what it had

    const bool afiliado = Rxliq->asBoolean(row, rxliq::afiliado);
    const std::vector<Concepto> lista = conceptos();
    const std::optional<double> p1 = afiliado ? porcentaje(lista, kCodigoCuotaSindical) : std::optional<double>(0);
    const std::optional<double> p2 = porcentaje(lista, kCodigoContribucionSolidaria);
    if (!p1 || !p2) {
        // Without its concept a withholding cannot be computed; using another concept's
        // percentage would withhold a wrong amount without anybody noticing.
        const int falta = !p1 ? kCodigoCuotaSindical : kCodigoContribucionSolidaria;
        modal::message(this, QStringLiteral("No existe el concepto %1 en la tabla de conceptos. "
                                            "Carguelo para poder calcular las retenciones.")
                                 .arg(falta));
        return;
    }
    const Retenciones r = calcularRetenciones(s, afiliado, *p1, *p2);
    Rxliq->edit();
    Rxliq->setValue(row, rxliq::cta_sind, r.cuotaSindical);
    Rxliq->setValue(row, rxliq::cont_sol, r.contribucionSolidaria);
    Rxliq->setValue(row, rxliq::total,
                    totalLinea(r.cuotaSindical, r.contribucionSolidaria, Rxliq->asCurrency(row, rxliq::servicios),
                               Rxliq->asCurrency(row, rxliq::ajustes)));
    Rxliq->post();
    CalcularTotales();
}

void TFliquidacion::DBFloatEdit4Exit() {
    const int row = Rxliq->recNo();
    if (row < 0) return;
    Rxliq->edit();
    Rxliq->setValue(row, rxliq::total,
                    totalLinea(Rxliq->asCurrency(row, rxliq::cta_sind), Rxliq->asCurrency(row, rxliq::cont_sol),
                               Rxliq->asCurrency(row, rxliq::servicios), Rxliq->asCurrency(row, rxliq::ajustes)));
    Rxliq->post();
    CalcularTotales();
}

void TFliquidacion::RxliqBeforePost(int row) {
    if (!cargado_) return;
    Rxliq->setValue(row, rxliq::afiliado, Rxliq->asCurrency(row, rxliq::cta_sind) != 0);
}

void TFliquidacion::CalcularTotales() {
    // Reads the lines in place: the cursor, and so the selected line, never moves.
    Totales t;
    const int n = Rxliq->recordCount();
    for (int r = 0; r < n; ++r)
        t.agregar(Rxliq->asCurrency(r, rxliq::cta_sind), Rxliq->asCurrency(r, rxliq::cont_sol),
                  Rxliq->asCurrency(r, rxliq::servicios), Rxliq->asCurrency(r, rxliq::ajustes),
                  Rxliq->asCurrency(r, rxliq::total));
    totales_ = t;
    FloatEdit1->setValue(t.cuotaSindical.toDouble());
    FloatEdit2->setValue(t.contribucionSolidaria.toDouble());
    FloatEdit3->setValue(t.servicios.toDouble());
    FloatEdit5->setValue(t.ajustes.toDouble());
    FloatEdit4->setValue(t.total.toDouble());
}

void TFliquidacion::Button1Click() { close(); }

void TFliquidacion::Button2Click() {
    const QString p = periodo->text();
    if (!periodoCompleto(p)) {
        modal::message(this, QStringLiteral("Debe tener un periodo cargado para continuar"));
        periodo->setFocus();
        return;
    }
    // The click that left the period box may arrive after its refusal: a month 00 or 13
    // must never be saved.
    const PeriodoEstado estado = verificarPeriodo(p);
    if (estado != PeriodoEstado::Correcto) {
        modal::message(this, mensajePeriodo(estado));
        periodo->setFocus();
        return;
    }
    if (!grabar(p)) return;
    modal::message(this, QStringLiteral("La liquidacion se grabo con exito!!!"));
}

// Returns true when the period was written and committed. Every statement runs inside one
// transaction: whatever fails before or at the commit rolls the whole save back.
bool TFliquidacion::grabar(const QString& p) {
    // A line still being edited is posted first, under the membership rule.
    Rxliq->post();
    try {
        // Inside the try, so that the rollback is done before the error is shown.
        db::RollbackOnExit fin(tliq);
        tliq.setActive(true);
        sqlliq.setSql(QStringLiteral("select * from \"enviado\" where \"periodo\" = :p"));
        sqlliq.setString(QStringLiteral("p"), p);
        sqlliq.execute();
        if (sqlliq.recordCount() > 0) {
            const bool enviado = sqlliq.field(QStringLiteral("enviado")).asInteger() == 1;
            sqlliq.close();
            const QString caption = enviado ? QStringLiteral("Liquidacion enviada") : QStringLiteral("Liquidacion existente");
            const QString text =
                enviado ? QStringLiteral("Este periodo ya fue liquidado y enviado.Reemplaza la liquidacion anterior con esta nueva?")
                        : QStringLiteral("Este periodo ya fue liquidado.Reemplaza la liquidacion anterior con esta nueva?");
            if (MsgBox(caption, text, 2, {QStringLiteral("Si"), QStringLiteral("No")}, 1) != 0) {
                tliq.setActive(false);
                return false;
            }
        }
        sqlliq.close();

        sqlliq.setSql(QStringLiteral("delete from \"liquidacion\" where \"periodo\" = :p"));
        sqlliq.setString(QStringLiteral("p"), p);
        sqlliq.execute();
        sqlliq.setSql(QStringLiteral("delete from \"enviado\" where \"periodo\" = :p"));
        sqlliq.setString(QStringLiteral("p"), p);
        sqlliq.execute();

        const int n = Rxliq->recordCount();
        sqlliq.setSql(QStringLiteral("insert into \"liquidacion\" values(:p,:c,:s,:cs,:csol,:serv,:aj,:env)"));
        sqlliq.prepare();
        for (int r = 0; r < n; ++r) {
            sqlliq.setString(QStringLiteral("p"), p);
            sqlliq.setString(QStringLiteral("c"), cuil::toKey(Rxliq->asString(r, rxliq::cuil)));
            sqlliq.setMoney(QStringLiteral("s"), db::Money::roundHalfEven(Rxliq->asCurrency(r, rxliq::sueldo)));
            sqlliq.setMoney(QStringLiteral("cs"), db::Money::roundHalfEven(Rxliq->asCurrency(r, rxliq::cta_sind)));
            sqlliq.setMoney(QStringLiteral("csol"), db::Money::roundHalfEven(Rxliq->asCurrency(r, rxliq::cont_sol)));
            sqlliq.setMoney(QStringLiteral("serv"), db::Money::roundHalfEven(Rxliq->asCurrency(r, rxliq::servicios)));
            sqlliq.setMoney(QStringLiteral("aj"), db::Money::roundHalfEven(Rxliq->asCurrency(r, rxliq::ajustes)));
            sqlliq.setInteger(QStringLiteral("env"), 0);
            sqlliq.execute();
        }

        sqlliq.setSql(QStringLiteral("update \"legajos\" set \"afiliado\" = :a where \"cuil\" = :c and \"afiliado\" is distinct from :a"));
        sqlliq.prepare();
        for (int r = 0; r < n; ++r) {
            sqlliq.setInteger(QStringLiteral("a"), Rxliq->asCurrency(r, rxliq::cta_sind) != 0 ? 1 : 0);
            sqlliq.setString(QStringLiteral("c"), cuil::toKey(Rxliq->asString(r, rxliq::cuil)));
            sqlliq.execute();
        }

        sqlliq.setSql(QStringLiteral("insert into \"enviado\" values(:p,:fl,:ip,:e,:fe,:i,:d)"));
        sqlliq.setString(QStringLiteral("p"), p);
        sqlliq.setDate(QStringLiteral("fl"), QDate::currentDate());
        sqlliq.setMoney(QStringLiteral("ip"), totales_.total);
        sqlliq.setInteger(QStringLiteral("e"), 0);
        sqlliq.setNull(QStringLiteral("fe"));
        sqlliq.setInteger(QStringLiteral("i"), 0);
        sqlliq.setInteger(QStringLiteral("d"), 0);
        sqlliq.execute();

        tliq.commit();
    } catch (const std::exception&) {
        // A database error, or an amount no database column can hold: nothing of this save
        // may stay behind (the guard above has rolled it back).
        modal::error(this, QStringLiteral("Se produjo un error no se grabo la liquidacion!!!"));
        return false;
    }
    return true;
}

void TFliquidacion::Button3Click() {
    db::RollbackOnExit fin(tliq);
    tliq.setActive(true);
    sqlliq.setSql(QStringLiteral("select * from \"enviado\" order by cast(\"periodo\" as integer) DESC"));
    sqlliq.execute();
    if (sqlliq.recordCount() == 0) {
        sqlliq.close();
        tliq.setActive(false);
        modal::message(this, QStringLiteral("No hay ningun periodo anterior liquidado!!!"));
        return;
    }
    const QString p = sqlliq.field(QStringLiteral("periodo")).asString();
    sqlliq.close();

    sqlliq.clear();
    sqlliq.add(QStringLiteral("select lq.*,l.\"nombre\",l.\"afiliado\" "));
    sqlliq.add(QStringLiteral("from \"liquidacion\" lq "));
    sqlliq.add(QStringLiteral("left join \"legajos\" l on l.\"cuil\" = lq.\"cuil\" "));
    sqlliq.add(QStringLiteral("where lq.\"periodo\" = :p "));
    sqlliq.add(QStringLiteral("order by lq.\"cuil\""));
    sqlliq.setString(QStringLiteral("p"), p);
    sqlliq.execute();

    {
        memtable::ControlsDisabled sr(Rxliq);
        const int actual = Rxliq->recNo();
        Rxliq->post();
        QHash<QString, int> lineas;
        lineas.reserve(Rxliq->recordCount());
        for (int r = 0; r < Rxliq->recordCount(); ++r) lineas.insert(Rxliq->asString(r, rxliq::cuil), r);

        while (!sqlliq.eof()) {
            const QString cuil = cuil::toShown(sqlliq.field(QStringLiteral("cuil")).asString());
            int row = lineas.value(cuil, -1);
            if (row >= 0) {
                Rxliq->setRecNo(row);
                Rxliq->edit();
            } else {
                row = Rxliq->append();
                Rxliq->setValue(row, rxliq::cuil, cuil);
                Rxliq->setValue(row, rxliq::nombre, sqlliq.field(QStringLiteral("nombre")).asString());
                lineas.insert(cuil, row);
            }
            const db::Money cs = sqlliq.field(QStringLiteral("cuota_sindical")).asMoney();
            const db::Money csol = sqlliq.field(QStringLiteral("contribucion_solidaria")).asMoney();
            const db::Money serv = sqlliq.field(QStringLiteral("servicios")).asMoney();
            const db::Money aj = sqlliq.field(QStringLiteral("ajustes")).asMoney();
            Rxliq->setValue(row, rxliq::afiliado, sqlliq.field(QStringLiteral("afiliado")).asInteger() == 1);
            Rxliq->setValue(row, rxliq::sueldo, sqlliq.field(QStringLiteral("sueldo")).asMoney().toDouble());
            Rxliq->setValue(row, rxliq::cta_sind, cs.toDouble());
            Rxliq->setValue(row, rxliq::cont_sol, csol.toDouble());
            Rxliq->setValue(row, rxliq::servicios, serv.toDouble());
            Rxliq->setValue(row, rxliq::ajustes, aj.toDouble());
            Rxliq->setValue(row, rxliq::total, totalLinea(cs, csol, serv, aj).toDouble());
            Rxliq->post();
            sqlliq.next();
        }
        sqlliq.close();
        if (actual >= 0) Rxliq->setRecNo(actual);
    }
    tliq.setActive(false);
    CalcularTotales();
}
