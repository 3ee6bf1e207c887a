/*
 * Shows a fixed list of 24 monthly periods with their due dates and where each one stands: sent,
 * slip printed, deposited, and how late. FormCreate is the one refresh path: it rereads the
 * periods and their deposits through tvenc, rebuilds the model and puts the cursor back on the
 * period that was chosen. The two buttons write or clear a deposit and then call FormCreate, so
 * the grid always shows what was just stored. Every state and delay is measured against hoy(),
 * which setHoy can pin to a given day.
 */
#include "vencimientos/vencimientos.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include "core/modulo_database.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "reglas/boleta.h"
#include "widgets/dialogo_fecha.h"
#include "reglas/vencimiento.h"
#include "widgets/botonera.h"

namespace {

constexpr int kPeriodos = 24;

// A day-zero date shows as an empty cell rather than as a date.
QString fecha(const QDate& d) { return db::isDayZero(d) ? QString() : d.toString(QStringLiteral("dd/MM/yyyy")); }

// The first column shows the listing form of the period; the raw period goes under Qt::UserRole so
// that the row can be found again by periodoElegido and FormCreate.
QStandardItem* celda(const QString& text, const QString& periodo = QString()) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    if (!periodo.isEmpty()) item->setData(periodo, Qt::UserRole);
    return item;
}

QString siNo(bool b) { return b ? QStringLiteral("Si") : QStringLiteral("No"); }

// The state of a period on `hoy`, in the clerk's words.
QString estado(const vencimientos_datos::PeriodoConDeposito* p, const QDate& vence, const QDate& hoy) {
    // Strictly after the due day, so a period is not overdue on its due day itself.
    const bool vencido = hoy > vence;
    if (!p) return vencido ? QStringLiteral("Vencido, no liquidado") : QStringLiteral("No liquidado");
    // A missing "enviado" value counts as not sent, the same test FormCreate and Button1Click use.
    if (p->periodo.enviado.value_or(0) == 0)
        return vencido ? QStringLiteral("Vencido, no enviado") : QStringLiteral("Liquidado, no enviado");
    if (!p->deposito) return vencido ? QStringLiteral("Vencido, no depositado") : QStringLiteral("Enviado");
    return *p->deposito > vence ? QStringLiteral("Depositado fuera de termino") : QStringLiteral("Depositado");
}

// Days past the due date: up to the deposit when there is one, up to today otherwise.
QString atraso(const vencimientos_datos::PeriodoConDeposito* p, const QDate& vence, const QDate& hoy) {
    // Example: due on the 10th, deposited on the 15th gives 5; deposited on the 8th gives -2,
    // which shows as an empty cell.
    const QDate hasta = p && p->deposito ? *p->deposito : hoy;
    const qint64 dias = vence.daysTo(hasta);
    return dias > 0 ? QString::number(dias) : QString();
}

}  // namespace

// With WA_DeleteOnClose, Button3's close destroys the window.
TFvencimientos::TFvencimientos(QWidget* parent) : QWidget(parent), tvenc(DataModule1->ibd1) {
    setObjectName(QStringLiteral("Fvencimientos"));
    setWindowTitle(QStringLiteral("Vencimientos"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(720, 460);

    Rxv = new QStandardItemModel(0, ColCount, this);
    Rxv->setHorizontalHeaderLabels({QStringLiteral("Periodo"), QStringLiteral("Vence"), QStringLiteral("Liquidado"),
                                    QStringLiteral("Enviado"), QStringLiteral("Boleta impresa"),
                                    QStringLiteral("Depositado"), QStringLiteral("Dias de atraso"),
                                    QStringLiteral("Estado")});
    JvDBGrid1 = new QTableView(this);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setAccessibleName(QStringLiteral("Periodos"));
    JvDBGrid1->setModel(Rxv);
    widgets::listaDeLectura(JvDBGrid1);
    JvDBGrid1->horizontalHeader()->setStretchLastSection(true);

    const auto botones = widgets::disponerLista(
        this, JvDBGrid1, nullptr,
        {{QStringLiteral("Registrar deposito"), QStringLiteral("Button1"), QKeySequence(Qt::ALT | Qt::Key_R)},
         {QStringLiteral("Anular deposito"), QStringLiteral("Button2"), QKeySequence(Qt::ALT | Qt::Key_A)},
         {QStringLiteral("Salir"), QStringLiteral("Button3"), QKeySequence(Qt::ALT | Qt::Key_S)}});
    Button1 = botones[0];
    Button2 = botones[1];
    Button3 = botones[2];
    connect(Button1, &QPushButton::clicked, this, &TFvencimientos::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFvencimientos::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QWidget::close);

    // Fills the list once, so the window opens with data.
    FormCreate();
}

void TFvencimientos::setHoy(const QDate& d) {
    hoy_ = d;
    // States and delays depend on the day, so the list is rebuilt.
    FormCreate();
}

QDate TFvencimientos::hoy() const { return hoy_.isValid() ? hoy_ : QDate::currentDate(); }

// Linear search over periodos_. The pointer is invalid once FormCreate replaces periodos_, so
// callers use it only before refreshing.
const vencimientos_datos::PeriodoConDeposito* TFvencimientos::datosDe(const QString& periodo) const {
    for (const auto& p : periodos_)
        if (p.periodo.periodo == periodo) return &p;
    return nullptr;
}

void TFvencimientos::FormCreate() {
    // Read before the rows are removed, because clearing the model loses the current index.
    const QString elegido = periodoElegido();
    periodos_ = vencimientos_datos::leerPeriodos(tvenc);
    Rxv->removeRows(0, Rxv->rowCount());
    const QDate hoyDia = hoy();
    // The current month is listed once it has been settled; before that the list ends with
    // the month before.
    const QDate primero(hoyDia.year(), hoyDia.month(), 1);
    // On a day whose month has no period read yet, the list starts at the month before and runs 24
    // months back from there.
    QDate mes = datosDe(vencimiento::periodoDe(primero)) ? primero : primero.addMonths(-1);
    for (int i = 0; i < kPeriodos; ++i, mes = mes.addMonths(-1)) {
        const QString periodo = vencimiento::periodoDe(mes);
        const vencimientos_datos::PeriodoConDeposito* p = datosDe(periodo);
        const QDate vence = vencimiento::fechaVence(periodo);
        const bool enviado = p && p->periodo.enviado.value_or(0) != 0;
        Rxv->appendRow({
            celda(boleta::periodoListado(periodo), periodo),
            celda(fecha(vence)),
            celda(p ? fecha(p->periodo.fecha_liq) : QString()),
            celda(enviado ? fecha(p->periodo.fecha_envio) : QString()),
            celda(siNo(p && p->periodo.impresion.value_or(0) != 0)),
            celda(p && p->deposito ? fecha(*p->deposito) : QString()),
            celda(atraso(p, vence, hoyDia)),
            celda(estado(p, vence, hoyDia)),
        });
    }
    JvDBGrid1->resizeColumnsToContents();
    int fila = 0;
    // When the chosen period is not listed, for example on the first load where it is empty, the
    // cursor falls back to row 0.
    for (int r = 0; r < Rxv->rowCount(); ++r)
        if (Rxv->item(r, ColPeriodo)->data(Qt::UserRole).toString() == elegido) fila = r;
    if (Rxv->rowCount() > 0) JvDBGrid1->setCurrentIndex(Rxv->index(fila, ColPeriodo));
}

QString TFvencimientos::periodoElegido() const {
    const int row = JvDBGrid1 ? JvDBGrid1->currentIndex().row() : -1;
    // No current row, or a stale one, gives an empty period, and both buttons then do nothing.
    if (row < 0 || row >= Rxv->rowCount()) return QString();
    return Rxv->item(row, ColPeriodo)->data(Qt::UserRole).toString();
}

void TFvencimientos::Button1Click() {
    const QString periodo = periodoElegido();
    if (periodo.isEmpty()) return;
    const vencimientos_datos::PeriodoConDeposito* p = datosDe(periodo);
    const QString listado = boleta::periodoListado(periodo);
    // The deposit can only follow the sending, so this is checked before any date is asked for.
    if (!p || p->periodo.enviado.value_or(0) == 0) {
        modal::message(
            this,
            QStringLiteral("El periodo %1 no fue enviado: el deposito se registra despues del envio.").arg(listado));
        return;
    }
    const QDate envio = p->periodo.fecha_envio;
    const std::optional<QDate> dia = DialogoFecha::pedir(
        this, QStringLiteral("Registrar deposito"), QStringLiteral("Fecha del deposito del periodo %1:").arg(listado),
        p->deposito.value_or(hoy()));
    if (!dia) return;
    // A non-empty text is the reason why the day is not accepted, judged against the sending day
    // and today.
    if (const QString error = vencimiento::errorFechaDeposito(*dia, envio, hoy()); !error.isEmpty()) {
        modal::message(this, error);
        return;
    }
    try {
        vencimientos_datos::registrarDeposito(tvenc, periodo, *dia);
    } catch (const db::DbError& e) {
        // On a database error the grid is not rebuilt and keeps what it showed before.
        modal::error(this, QStringLiteral("No se pudo registrar el deposito.\n") + e.message());
        return;
    }
    FormCreate();
}

void TFvencimientos::Button2Click() {
    const QString periodo = periodoElegido();
    const vencimientos_datos::PeriodoConDeposito* p = periodo.isEmpty() ? nullptr : datosDe(periodo);
    // With no deposit to clear, the button does nothing and shows no message.
    if (!p || !p->deposito) return;
    if (!modal::okCancel(this, QStringLiteral("Anular deposito"),
                         QStringLiteral("¿Anular el deposito del %1 del periodo %2?")
                             .arg(fecha(*p->deposito), boleta::periodoListado(periodo))))
        return;
    try {
        vencimientos_datos::anularDeposito(tvenc, periodo);
    } catch (const db::DbError& e) {
        modal::error(this, QStringLiteral("No se pudo anular el deposito.\n") + e.message());
        return;
    }
    FormCreate();
}
