/*
 * The monthly settlement worksheet window. It builds its controls, then loads the concepts and the
 * active employees through `cargarHoja` into two in-memory tables, `Rxconcepto` and `Rxliq`. It
 * keeps each line's withholdings and total computed as its amounts are edited. The period box is
 * filtered key by key and checked when focus leaves it for another control of this window. Saving
 * checks the period again, then writes the lines and the total inside `tliq`. Recalling the last
 * period overwrites the lines, matched by shown CUIL. On closing, the lines are compared with the
 * values held at load or at the last save.
 */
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
#include "core/espera.h"
#include "reglas/cuil.h"
#include "core/modulo_database.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "settlement/hoja_medidas.h"
#include "settlement/liquidacion_datos.h"
#include "reglas/periodo_hoja.h"
#include "settlement/rxliq.h"
#include "widgets/atajos.h"

using namespace settlement;

namespace {

// Field indices of `Rxconcepto`, in the order its three columns are created in the constructor.
enum ConceptoCampo { cCodigo, cAfiliado, cValor };

// An amount editor for one worksheet column, created hidden. It shows two decimals and accepts
// negative amounts.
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
    : QWidget(parent), tliq(DataModule1->ibd1, db::TransactionOptions::readCommitted()) {
    setObjectName(QStringLiteral("Fliquidacion"));
    setWindowTitle(QStringLiteral("Liquidacion"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(834, 317);

    Label1 = new QLabel(QStringLiteral("Periodo"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(26, 7);
    periodo = new QLineEdit(this);
    periodo->setObjectName(QStringLiteral("periodo"));
    periodo->setGeometry(68, 4, 40, 21);
    // Four characters, as the "(mmaa)" label asks.
    periodo->setMaxLength(4);
    // Typed keys are filtered one by one; the validator also refuses pasted letters.
    periodo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), periodo));
    // The filter sees the box's key presses and focus-outs; see `eventFilter`.
    periodo->installEventFilter(this);
    Label1->setBuddy(periodo);
    Label2 = new QLabel(QStringLiteral("(mmaa)"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(114, 8);

    Button3 = boton(this, "Button3", QStringLiteral("Traer ultimo Periodo liquidado"), QRect(209, 0, 166, 25));
    // Salaries come from a file only into a worksheet that has its period.
    ImportarSueldos = boton(this, "ImportarSueldos", QStringLiteral("Importar sueldos..."), QRect(385, 0, 120, 25));
    // The lambda below checks the text again on every change, including the text `periodoExit`
    // writes. The button is enabled only for a complete period that `verificarPeriodo` finds
    // correct.
    ImportarSueldos->setEnabled(false);
    connect(periodo, &QLineEdit::textChanged, this, [this](const QString& t) {
        ImportarSueldos->setEnabled(periodoCompleto(t) && verificarPeriodo(t) == PeriodoEstado::Correcto);
    });
    connect(ImportarSueldos, &QPushButton::clicked, this, &TFliquidacion::ImportarSueldosClick);

    Rxliq = new memtable::MemTable(camposRxliq(), this);
    Rxliq->setObjectName(QStringLiteral("Rxliq"));
    // Each post of a line first runs `RxliqBeforePost`, which derives the line's membership from
    // its union dues.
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
    // Leaving the salary editor recomputes the withholdings and the total. Leaving any of the
    // other four amount editors recomputes only the total.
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

    // The boxes come in the order union dues, solidarity contribution, services, adjustments,
    // total. `FloatEdit4` is the total and `FloatEdit5` the adjustments.
    cajas_ = crearCajasTotales(this, {{425, 72}, {504, 73}, {584, 65}, {656, 76}, {739, 78}});
    FloatEdit1 = cajas_.cuotaSindical;
    FloatEdit2 = cajas_.contribucionSolidaria;
    FloatEdit3 = cajas_.servicios;
    FloatEdit5 = cajas_.ajustes;
    FloatEdit4 = cajas_.total;
    totalesHoja_ = new TotalesHoja(Rxliq, cajas_, this);

    Button2 = boton(this, "Button2", QStringLiteral("Grabar liquidacion"), QRect(40, 284, 123, 25));
    Button1 = boton(this, "Button1", QStringLiteral("Salir"), QRect(209, 284, 75, 25));
    connect(Button1, &QPushButton::clicked, this, &TFliquidacion::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFliquidacion::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFliquidacion::Button3Click);
    widgets::atajo(this, Button3, QKeySequence(Qt::ALT | Qt::Key_T));
    widgets::atajo(this, ImportarSueldos, QKeySequence(Qt::ALT | Qt::Key_M));
    widgets::atajo(this, Button2, QKeySequence(Qt::ALT | Qt::Key_G));
    widgets::atajo(this, Button1, QKeySequence(Qt::ALT | Qt::Key_S));
    medidasDeHoja(this, JvDBGrid1, cajas_, {Button2, Button1});

    // `FormCreate` runs last, once the tables, the grid and the totals that follow `Rxliq` all
    // exist.
    setTabOrder(periodo, JvDBGrid1);
    FormCreate();
}

TFliquidacion::~TFliquidacion() {
    // Set before the filter is removed, so a focus-out during destruction does not check the
    // period.
    closing_ = true;
    periodo->removeEventFilter(this);
    // No handler leaves tliq active; should one ever do, what it held is not committed.
    const db::RollbackOnExit fin(tliq);
}

void TFliquidacion::closeEvent(QCloseEvent* event) {
    // A line still being edited is posted first, so its values count in the comparison below.
    if (Rxliq->recNo() >= 0) Rxliq->post();
    // Any difference from the snapshot, in a value or in the number of lines, asks before closing.
    // Declining keeps the window open.
    if (valoresLineas() != grabado_ &&
        !salirSinGrabar(QStringLiteral("La liquidacion tiene cambios sin grabar. \u00BFSalir sin grabar?"))) {
        event->ignore();
        return;
    }
    // From here on, the period box losing focus as the window closes does not check the period or
    // show a message.
    closing_ = true;
    QWidget::closeEvent(event);
}

// One flat list, row by row and field by field. An added line makes the list longer, so it never
// compares equal to the snapshot.
QVariantList TFliquidacion::valoresLineas() const {
    QVariantList v;
    v.reserve(qsizetype(Rxliq->recordCount()) * Rxliq->fieldCount());
    for (int r = 0; r < Rxliq->recordCount(); ++r)
        for (int f = 0; f < Rxliq->fieldCount(); ++f) v << Rxliq->value(r, f);
    return v;
}

void TFliquidacion::FormCreate() {
    // While `cargado_` is false, `RxliqBeforePost` leaves membership as loaded. Otherwise it would
    // derive membership from union dues that are still empty.
    cargado_ = false;
    const CargaHoja carga = cargarHoja(tliq);
    {
        memtable::ControlsDisabled sr(Rxconcepto);
        for (const ConceptoGuardado& c : carga.conceptos) {
            const int r = Rxconcepto->append();
            Rxconcepto->setValue(r, cCodigo, c.codigo);
            Rxconcepto->setValue(r, cAfiliado, c.afiliados);
            Rxconcepto->setValue(r, cValor, QVariant::fromValue(c.valor));
            Rxconcepto->post();
        }
    }
    {
        memtable::ControlsDisabled sr(Rxliq);
        for (const LegajoActivo& l : carga.legajos) {
            // `activos_` holds the CUIL as stored, while the grid's column shows it through
            // `cuil::toShown`.
            activos_.insert(l.cuil);
            const int r = Rxliq->append();
            Rxliq->setValue(r, rxliq::cuil, cuil::toShown(l.cuil));
            Rxliq->setValue(r, rxliq::nombre, l.nombre);
            Rxliq->setValue(r, rxliq::afiliado, l.afiliado);
            Rxliq->post();
        }
        Rxliq->first();
    }
    cargado_ = true;
    // A window closed without edits compares equal to this snapshot and asks nothing.
    grabado_ = valoresLineas();
}

bool TFliquidacion::eventFilter(QObject* watched, QEvent* event) {
    if (watched == periodo) {
        // A key that `periodoKeyPress` refuses is consumed here and never reaches the box.
        if (event->type() == QEvent::KeyPress && periodoKeyPress(static_cast<QKeyEvent*>(event))) return true;
        if (event->type() == QEvent::FocusOut) {
            // Leaving the box for another control of this window checks the period; a menu
            // opened on the box, another window coming forward (also another window of the
            // frame, which shares its top-level window) or this one closing does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            QWidget* hacia = QApplication::focusWidget();  // already the new focus
            // For example, the message window that `periodoExit` opens takes the focus. That makes
            // `otraVentana` true, so the check does not run a second time.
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
    // Backspace, Delete, Tab and Backtab pass, so the box can be edited and left.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete || event->key() == Qt::Key_Tab ||
        event->key() == Qt::Key_Backtab)
        return false;
    // Ctrl and Alt combinations pass: the window's Alt shortcuts keep working, and a paste goes
    // through the validator instead.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QString text = event->text();
    // Keys that type nothing, such as arrows and Home, pass.
    if (text.isEmpty()) return false;
    // A single digit passes. Anything else, such as "a" or a text of several characters, beeps and
    // is consumed.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return false;
    QApplication::beep();
    return true;
}

void TFliquidacion::periodoExit() {
    // The text is written back only when `completarPeriodo` changed it, which also fires
    // `textChanged` for the import button.
    const QString texto = completarPeriodo(periodo->text());
    if (texto != periodo->text()) periodo->setText(texto);
    const PeriodoEstado estado = verificarPeriodo(texto);
    if (estado == PeriodoEstado::Correcto) return;
    modal::message(this, mensajePeriodo(estado));
    // The focus goes back to the box so that the period can be corrected before going on.
    periodo->setFocus();
}

std::vector<Concepto> TFliquidacion::conceptos() const {
    // Code and value of each concept in table order; the membership column is not read here.
    std::vector<Concepto> v;
    v.reserve(Rxconcepto->recordCount());
    for (int r = 0; r < Rxconcepto->recordCount(); ++r)
        v.push_back({int(Rxconcepto->asInteger(r, cCodigo)), Rxconcepto->asCurrency(r, cValor)});
    return v;
}

void TFliquidacion::DBFloatEdit1Exit() {
    const int row = Rxliq->recNo();
    if (row < 0) return;
    const db::Decimal s = Rxliq->asCurrency(row, rxliq::sueldo);
    // A zero salary, typed or left empty, changes none of the withholdings or the total.
    if (s.isZero()) return;  // the line keeps what it had

    const bool afiliado = Rxliq->asBoolean(row, rxliq::afiliado);
    const std::vector<Concepto> lista = conceptos();
    // A line that is not a member gets a percentage of zero for union dues, so its dues come out
    // zero. The solidarity contribution's percentage is needed for every line.
    const std::optional<db::Decimal> p1 =
        afiliado ? porcentaje(lista, kCodigoCuotaSindical) : std::optional<db::Decimal>(db::Decimal());
    const std::optional<db::Decimal> p2 = porcentaje(lista, kCodigoContribucionSolidaria);
    if (!p1 || !p2) {
        // Without its concept a withholding cannot be computed; using another concept's
        // percentage would withhold a wrong amount without anybody noticing.
        const int falta = !p1 ? kCodigoCuotaSindical : kCodigoContribucionSolidaria;
        modal::message(this, QStringLiteral("No existe el concepto %1 en la tabla de conceptos. "
                                            "Carguelo para poder calcular las retenciones.")
                                 .arg(falta));
        return;
    }
    // The post runs `RxliqBeforePost`, so the membership then follows whether the computed union
    // dues are non-zero.
    Rxliq->edit();
    escribirImportes(row, conSueldo(importes(row), s, *p1, *p2));
    Rxliq->post();  // the boxes follow the line's changes as they are made (TotalesHoja)
}

void TFliquidacion::DBFloatEdit4Exit() {
    const int row = Rxliq->recNo();
    if (row < 0) return;
    Rxliq->edit();
    // Only the total is recomputed from the line's current amounts; the withholdings stay as they
    // are.
    escribirImportes(row, conTotal(importes(row)));
    Rxliq->post();
}

ImportesLinea TFliquidacion::importes(int row) const {
    ImportesLinea l;
    l.afiliado = Rxliq->asBoolean(row, rxliq::afiliado);
    l.importes = importesDeFila(row);
    l.total = Rxliq->asCurrency(row, rxliq::total);
    return l;
}

reglas::ImportesExactos TFliquidacion::importesDeFila(int row) const {
    reglas::ImportesExactos l;
    // Index i of `ImportesExactos` pairs with field `camposImportes()[i]` of `Rxliq`.
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i) l[i] = Rxliq->asCurrency(row, camposImportes()[i]);
    return l;
}

// Only what the line's rules compute; the typed amounts and the membership stay as they are.
void TFliquidacion::escribirImportes(int row, const ImportesLinea& l) {
    Rxliq->setValue(row, rxliq::cta_sind, QVariant::fromValue(l.importes.cuotaSindical));
    Rxliq->setValue(row, rxliq::cont_sol, QVariant::fromValue(l.importes.contribucionSolidaria));
    Rxliq->setValue(row, rxliq::total, QVariant::fromValue(l.total));
}

void TFliquidacion::RxliqBeforePost(int row) {
    // Lines appended while loading keep the membership they were given.
    if (!cargado_) return;
    // Membership follows the union dues. A line posted with dues of 0.00 becomes a non-member; any
    // non-zero dues make it a member.
    Rxliq->setValue(row, rxliq::afiliado, !Rxliq->asCurrency(row, rxliq::cta_sind).isZero());
}

// Every line counted again; an edit of one line updates the boxes by itself (TotalesHoja).
void TFliquidacion::CalcularTotales() { totalesHoja_->recontar(); }

// `close` goes through `closeEvent`, so unsaved changes are asked about here too.
void TFliquidacion::Button1Click() { close(); }

void TFliquidacion::Button2Click() {
    const QString p = periodo->text();
    // An empty or incomplete period is refused with its own message before the month is checked.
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
    // `grabado_` moves only after a save that succeeded. After a failed or declined save, closing
    // still asks about unsaved changes.
    if (!grabar(p)) return;
    grabado_ = valoresLineas();
    modal::message(this, QStringLiteral("La liquidacion se grabo con exito!!!"));
}

std::vector<LineaHoja> TFliquidacion::lineasHoja() const {
    std::vector<LineaHoja> lineas;
    const int n = Rxliq->recordCount();
    lineas.reserve(size_t(n));
    // The shown CUIL is turned back into its stored key for saving.
    for (int r = 0; r < n; ++r) lineas.push_back({cuil::toKey(Rxliq->asString(r, rxliq::cuil)), importesDeFila(r)});
    return lineas;
}

// Returns true when the period was written and committed; whatever fails before or at the
// commit rolls the whole save back.
bool TFliquidacion::grabar(const QString& p) {
    // A line still being edited is posted first, under the membership rule.
    Rxliq->post();
    // Asked when the period was already saved. It returns true only when the first button, "Si",
    // is chosen, and `enviado` picks the text for a period that was also sent.
    auto reemplazar = [](bool enviado) {
        const QString caption =
            enviado ? QStringLiteral("Liquidacion enviada") : QStringLiteral("Liquidacion existente");
        const QString text =
            enviado ? QStringLiteral(
                          "Este periodo ya fue liquidado y enviado.Reemplaza la liquidacion anterior con esta nueva?")
                    : QStringLiteral("Este periodo ya fue liquidado.Reemplaza la liquidacion anterior con esta nueva?");
        return MsgBox(caption, text, 2, {QStringLiteral("Si"), QStringLiteral("No")}, 1) == 0;
    };
    try {
        // The lines, the total and the date are gathered here on this thread, so the call below
        // gets plain values and not the tables.
        const std::vector<LineaHoja> lineas = lineasHoja();
        const db::Money importe = totales().total;
        const QDate hoy = QDate::currentDate();
        // On the office's server the save waits off this thread: the window goes on painting.
        return espera::sobre(tliq.database(), [&] {
                   return grabarLiquidacion(tliq, p, lineas, importe, hoy, reemplazar);
               }) == FinGrabacion::Grabada;
    } catch (const std::exception& e) {
        // A database error, or an amount no database column can hold: nothing of this save
        // stayed behind. A common cause (a full disk, rows in use) is named under the fixed
        // first line, with the engine's text under "Detalle:".
        QString texto = QStringLiteral("Se produjo un error no se grabo la liquidacion!!!");
        // The engine's detail is added only for a database error whose cause is one of the named
        // ones; any other error shows just the fixed line.
        if (const auto* d = dynamic_cast<const db::DbError*>(&e); d && db::causaDe(*d) != db::CausaError::Otra)
            texto += QLatin1Char('\n') + db::textoParaUsuario(*d);
        modal::error(this, texto);
        return false;
    }
}

void TFliquidacion::Button3Click() {
    const std::optional<PeriodoRecuperado> anterior = recuperarUltimoPeriodo(tliq);
    if (!anterior) {
        modal::message(this, QStringLiteral("No hay ningun periodo anterior liquidado!!!"));
        return;
    }
    {
        memtable::ControlsDisabled sr(Rxliq);
        const int actual = Rxliq->recNo();
        Rxliq->post();
        // Shown CUIL to row, for matching the saved lines against the worksheet.
        QHash<QString, int> lineas;
        lineas.reserve(Rxliq->recordCount());
        for (int r = 0; r < Rxliq->recordCount(); ++r) lineas.insert(Rxliq->asString(r, rxliq::cuil), r);

        for (const LineaGuardada& l : anterior->lineas) {
            const QString cuil = cuil::toShown(l.cuil);
            int row = lineas.value(cuil, -1);
            // A saved CUIL already in the worksheet overwrites that line. Otherwise a new line is
            // appended with the saved name and entered in the map, so a repeated saved CUIL
            // updates that same line instead of adding another.
            if (row >= 0) {
                Rxliq->setRecNo(row);
                Rxliq->edit();
            } else {
                row = Rxliq->append();
                Rxliq->setValue(row, rxliq::cuil, cuil);
                Rxliq->setValue(row, rxliq::nombre, l.nombre);
                lineas.insert(cuil, row);
            }
            // Membership, every amount and the total all come from the saved line.
            Rxliq->setValue(row, rxliq::afiliado, l.afiliado);
            for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
                Rxliq->setValue(row, camposImportes()[i], QVariant::fromValue(l.importes[i]));
            Rxliq->setValue(row, rxliq::total, QVariant::fromValue(l.total()));
            // This post also runs `RxliqBeforePost`, so the membership ends up following the saved
            // union dues.
            Rxliq->post();
        }
        // The line that was current before the recall becomes current again.
        if (actual >= 0) Rxliq->setRecNo(actual);
    }  // the table's reset counts the totals again
}
