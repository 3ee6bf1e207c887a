/*
 * Runs one period's sending for the ticked companies on a worker thread, showing progress per
 * company and overall. The constructor fills one row per offered company, ticking the CUITs a
 * cut-off run still owes or else those passed in. enviar checks the period, asks the three
 * questions once, resets the rows and starts the thread. Each callback from the run is re-posted
 * as a queued call guarded by a QPointer, so empieza, avanza, termina and alTerminar all run on
 * the window's thread and reach rows through filasDelLote_. The cancel flag lives in a shared_ptr
 * held by both the window and the thread, and closing or destroying the window sets it first.
 */
#include "oficina/lote_ventana.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/CustomMsgBox.h"
#include "core/modulo_norvalia.h"
#include "core/settings.h"
#include "reglas/periodo_envio.h"
#include "modal/modal.h"
#include "oficina/lote_registro.h"
#include "widgets/closable.h"

namespace {

// Column order of the list; kColumnas is the count used when the table is created, so a new column
// goes before it.
enum Columna { kCuit, kNombre, kAvance, kResultado, kColumnas };

// True only when the answer is button 0, "Si"; any other answer counts as No.
bool preguntarSiNo(const QString& texto) {
    return MsgBox(QStringLiteral("Enviar seleccionadas"), texto, mtConfirmation,
                  {QStringLiteral("Si"), QStringLiteral("No")}, 1) == 0;
}

// The month before this one, as the sending names it ("mmaa").
QString periodoAnterior() { return QDate::currentDate().addMonths(-1).toString(QStringLiteral("MMyy")); }

}  // namespace

// The whole form is built here; a record of a cut-off run overrides both the suggested period and
// the ticks passed in.
TFenvioSeleccionadas::TFenvioSeleccionadas(QWidget* parent, std::vector<empresas::Empresa> empresas,
                                           const std::vector<QString>& elegidas)
    : QWidget(parent), empresas_(std::move(empresas)) {
    setObjectName(QStringLiteral("FenvioSeleccionadas"));
    setWindowTitle(QStringLiteral("Enviar seleccionadas a NORVALIA"));
    resize(640, 420);
    widgets::closeOnEscape(this);

    auto* etiqueta = new QLabel(QStringLiteral("Periodo a enviar:"), this);
    periodo_ = new QLineEdit(this);
    periodo_->setObjectName(QStringLiteral("periodo"));
    // Four digits only, mmaa; the mask keeps letters out but not an impossible month, which
    // enviar's period check catches.
    periodo_->setMaxLength(4);
    periodo_->setInputMask(QStringLiteral("9999"));
    // addMonths(-1) also crosses the year: in January it gives "12" followed by the previous
    // year's two digits.
    periodo_->setText(periodoAnterior());
    etiqueta->setBuddy(periodo_);
    auto* formato = new QLabel(QStringLiteral("(mmaa)"), this);

    tabla_ = new QTableWidget(int(empresas_.size()), kColumnas, this);
    tabla_->setObjectName(QStringLiteral("empresas"));
    tabla_->setAccessibleName(QStringLiteral("Empresas a enviar"));
    tabla_->setHorizontalHeaderLabels({QStringLiteral("CUIT"), QStringLiteral("Razon Social"), QStringLiteral("Avance"),
                                       QStringLiteral("Resultado")});
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla_->horizontalHeader()->setSectionResizeMode(kResultado, QHeaderView::Stretch);
    tabla_->verticalHeader()->hide();

    // A record left by a run cut off: its period and the companies it still owes come ticked.
    const auto registro = oficina::lote::leer(oficina::lote::archivoDe(Settings::current().settingsFile));
    // Starts from the caller's CUITs; an interrupted run replaces them with the companies it owes,
    // so the caller's choice is dropped then.
    std::vector<QString> marcadas = elegidas;
    if (oficina::lote::interrumpido(registro)) {
        periodo_->setText(registro->periodo);
        marcadas = oficina::lote::pendientes(*registro);
    }
    for (int i = 0; i < int(empresas_.size()); ++i) {
        const empresas::Empresa& e = empresas_[size_t(i)];
        auto* cuit = new QTableWidgetItem(e.cuit);
        cuit->setFlags(cuit->flags() | Qt::ItemIsUserCheckable);
        // An empty list ticks every company: both when the caller passed none and when an
        // interrupted record owes none.
        const bool marcada = marcadas.empty() || std::find(marcadas.begin(), marcadas.end(), e.cuit) != marcadas.end();
        cuit->setCheckState(marcada ? Qt::Checked : Qt::Unchecked);
        tabla_->setItem(i, kCuit, cuit);
        tabla_->setItem(i, kNombre, new QTableWidgetItem(e.nombre));
        // Unparented: setCellWidget hands the bar to the table. Range 0..1 at 0 shows an empty bar
        // until the run reports its real total.
        auto* barra = new QProgressBar;
        barra->setRange(0, 1);
        barra->setValue(0);
        barra->setAccessibleName(QStringLiteral("Avance de %1").arg(e.nombre.isEmpty() ? e.cuit : e.nombre));
        tabla_->setCellWidget(i, kAvance, barra);
        tabla_->setItem(i, kResultado, new QTableWidgetItem);
    }

    general_ = new QProgressBar(this);
    general_->setObjectName(QStringLiteral("avanceGeneral"));
    general_->setAccessibleName(QStringLiteral("Avance general"));
    general_->setRange(0, 1);
    general_->setValue(0);
    resumen_ = new QLabel(this);
    resumen_->setObjectName(QStringLiteral("resumen"));
    resumen_->setAccessibleName(QStringLiteral("Resultado del envio"));
    resumen_->setWordWrap(true);
    // The count shown is what the record owes, which can differ from the rows ticked when a
    // pending CUIT is no longer in the offered list.
    if (oficina::lote::interrumpido(registro))
        resumen_->setText(QStringLiteral("El envio de las seleccionadas del periodo %1 quedo interrumpido; empresas "
                                         "que faltan: %2. \"Enviar\" continua con ellas.")
                              .arg(envio::periodoConBarra(registro->periodo))
                              .arg(oficina::lote::pendientes(*registro).size()));

    botonEnviar_ = new QPushButton(QStringLiteral("&Enviar"), this);
    botonEnviar_->setObjectName(QStringLiteral("Enviar"));
    botonCancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    botonCancelar_->setObjectName(QStringLiteral("Cancelar"));
    // Enabled only while a run is under way: enviar turns it on, cancelar and alTerminar turn it
    // off.
    botonCancelar_->setEnabled(false);
    auto* salir = new QPushButton(QStringLiteral("&Salir"), this);
    salir->setObjectName(QStringLiteral("Salir"));
    // Salir goes through close(), so closeEvent can keep the window open during a run.
    connect(salir, &QPushButton::clicked, this, &QWidget::close);
    connect(botonEnviar_, &QPushButton::clicked, this, &TFenvioSeleccionadas::enviar);
    connect(botonCancelar_, &QPushButton::clicked, this, &TFenvioSeleccionadas::cancelar);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(etiqueta);
    arriba->addWidget(periodo_);
    arriba->addWidget(formato);
    arriba->addStretch();
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(botonEnviar_);
    botones->addWidget(botonCancelar_);
    botones->addWidget(salir);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(arriba);
    todo->addWidget(tabla_);
    todo->addWidget(general_);
    todo->addWidget(resumen_);
    todo->addLayout(botones);
}

TFenvioSeleccionadas::~TFenvioSeleccionadas() {
    // The run's thread reports to this window only through queued calls; it is stopped and
    // waited for before the window goes.
    cancelar_->store(true);
    if (hilo_.joinable()) hilo_.join();
}

// Ticked companies in list order; the run's index i follows this order, and enviar builds
// filasDelLote_ in the same order to map i back to a row.
std::vector<empresas::Empresa> TFenvioSeleccionadas::elegidas() const {
    std::vector<empresas::Empresa> out;
    for (int i = 0; i < tabla_->rowCount(); ++i)
        if (tabla_->item(i, kCuit)->checkState() == Qt::Checked) out.push_back(empresas_[size_t(i)]);
    return out;
}

void TFenvioSeleccionadas::enviar() {
    // A second click while the thread lives is ignored: hilo_ stays joinable until alTerminar
    // joins it.
    if (enviando()) return;
    const envio::ChequeoPeriodo chequeo =
        envio::chequearPeriodo(periodo_->text().trimmed(), QDate::currentDate().year());
    if (chequeo.estado != envio::EstadoPeriodo::Correcto) {
        modal::message(this, chequeo.mensaje());
        periodo_->setFocus();
        return;
    }
    // Read before the rows are reset below; both walk the rows top to bottom, so lote[i] and
    // filasDelLote_[i] name the same company.
    const std::vector<empresas::Empresa> lote = elegidas();
    if (lote.empty()) {
        modal::message(this, QStringLiteral("No hay empresas seleccionadas."));
        return;
    }
    // Every question a sending could stop on, once for the whole selection.
    oficina::lote::OpcionesLote op;
    op.periodo = chequeo.periodo;
    op.envio = envio::opcionesDelPrograma();
    // Each question is asked whether or not its case will arise, and any answer other than "Si" is
    // stored as false.
    op.respuestas.reemplazarLineas =
        preguntarSiNo(QStringLiteral("Si NORVALIA ya tiene una liquidacion de ese periodo de alguna de las empresas, "
                                     "la reemplaza?"));
    op.respuestas.reenviarEnviadas =
        preguntarSiNo(QStringLiteral("Si alguna de las empresas ya tiene el periodo enviado, lo reenvia?"));
    op.respuestas.seguirTrasRechazo = preguntarSiNo(
        QStringLiteral("Si NORVALIA rechaza un afiliado de una empresa, continua con las demas empresas?"));
    op.registro = oficina::lote::archivoDe(Settings::current().settingsFile);
    // The init-capture holds its own copy of the settings, so the worker uses them as they were
    // when the run started.
    op.configurarUnion = [s = Settings::current()](db::Database& d) { configurarBaseNorvalia(d, s); };

    // Every row is cleared, ticked or not, so results of a previous run do not linger beside rows
    // left out of this one.
    filasDelLote_.clear();
    for (int i = 0; i < tabla_->rowCount(); ++i) {
        if (tabla_->item(i, kCuit)->checkState() == Qt::Checked) filasDelLote_.push_back(i);
        tabla_->item(i, kResultado)->setText(QString());
        auto* barra = qobject_cast<QProgressBar*>(tabla_->cellWidget(i, kAvance));
        barra->setRange(0, 1);
        barra->setValue(0);
    }
    hechas_ = 0;
    // One empty outcome per company; alTerminar later marks those still without a cuit as never
    // reached.
    resultados_.assign(lote.size(), {});
    general_->setRange(0, int(lote.size()));
    general_->setValue(0);
    // %v and %m are the bar's value and maximum, e.g. "3 de 12 empresas".
    general_->setFormat(QStringLiteral("%v de %m empresas"));
    resumen_->clear();
    // Clears a cancel left from a previous run; the thread is started only further down, so it
    // never sees the old value.
    cancelar_->store(false);
    botonEnviar_->setEnabled(false);
    botonCancelar_->setEnabled(true);
    periodo_->setReadOnly(true);

    // The run's reports come from its threads; each goes to this window's thread, and none
    // arrives once the window is gone.
    QPointer<TFenvioSeleccionadas> yo(this);
    oficina::lote::AvisosLote avisos;
    // The raw pointer stays valid while the thread runs: the thread's lambda also holds the
    // shared_ptr, and the destructor joins before the window's copy goes.
    avisos.cancelar = cancelar_.get();
    // Each callback hops to the window's thread; the QPointer is checked again when the call runs,
    // since the window may be gone by then.
    avisos.empieza = [yo](int i) {
        QMetaObject::invokeMethod(
            yo,
            [yo, i] {
                if (yo) yo->empieza(i);
            },
            Qt::QueuedConnection);
    };
    avisos.avance = [yo](int i, int hecho, int total) {
        QMetaObject::invokeMethod(
            yo,
            [yo, i, hecho, total] {
                if (yo) yo->avanza(i, hecho, total);
            },
            Qt::QueuedConnection);
    };
    // The result is captured by value into the queued lambda, so termina does not depend on the
    // worker's object still existing.
    avisos.termina = [yo](int i, const oficina::lote::ResultadoEmpresa& r) {
        QMetaObject::invokeMethod(
            yo,
            [yo, i, r] {
                if (yo) yo->termina(i, r);
            },
            Qt::QueuedConnection);
    };
    // lote, op and avisos are copied into the thread, so the window's own members can change while
    // the run goes on.
    hilo_ = std::thread([yo, lote, op, avisos, cancelar = cancelar_] {
        oficina::lote::enviarSeleccionadas(lote, op, avisos);
        // Queued from the worker once the run returns; alTerminar then joins this thread from the
        // window's side.
        QMetaObject::invokeMethod(
            yo,
            [yo] {
                if (yo) yo->alTerminar();
            },
            Qt::QueuedConnection);
    });
}

void TFenvioSeleccionadas::cancelar() {
    // Only sets the flag; the thread runs until the run returns, and the buttons and summary are
    // restored in alTerminar.
    cancelar_->store(true);
    botonCancelar_->setEnabled(false);
    resumen_->setText(QStringLiteral("Cancelando: las empresas que se estan enviando terminan o quedan sin enviar."));
}

void TFenvioSeleccionadas::empieza(int i) {
    // i is the run's index, translated to the list's row through filasDelLote_.
    tabla_->item(filasDelLote_[size_t(i)], kResultado)->setText(QStringLiteral("enviando"));
}

void TFenvioSeleccionadas::avanza(int i, int hecho, int total) {
    auto* barra = qobject_cast<QProgressBar*>(tabla_->cellWidget(filasDelLote_[size_t(i)], kAvance));
    // A 0..0 range would turn the bar into a busy indicator; max(1, total) keeps a finite range,
    // e.g. total 0 and hecho 0 show an empty bar.
    barra->setRange(0, std::max(1, total));
    barra->setValue(hecho);
}

void TFenvioSeleccionadas::termina(int i, const oficina::lote::ResultadoEmpresa& r) {
    const int fila = filasDelLote_[size_t(i)];
    resultados_[size_t(i)] = r;
    auto* barra = qobject_cast<QProgressBar*>(tabla_->cellWidget(fila, kAvance));
    // Only a sent company's bar is filled; any other outcome keeps the progress it reached.
    if (r.paso == oficina::lote::Paso::Enviada) barra->setValue(barra->maximum());
    QString texto = oficina::lote::texto(r.paso);
    // Only the cause's first line goes into the cell, after the step's word and ": "; the whole
    // cause stays in the tooltip.
    if (!r.causa.isEmpty()) texto += QStringLiteral(": ") + r.causa.section(QLatin1Char('\n'), 0, 0);
    QTableWidgetItem* item = tabla_->item(fila, kResultado);
    item->setText(texto);
    item->setToolTip(r.causa);
    // Counts outcomes reported, so the overall bar reaches its maximum only when every company got
    // its termina.
    general_->setValue(++hechas_);
}

void TFenvioSeleccionadas::alTerminar() {
    // The thread queued this call as its last step, so the join waits only for it to return; after
    // it enviando() is false again.
    if (hilo_.joinable()) hilo_.join();
    botonEnviar_->setEnabled(true);
    botonCancelar_->setEnabled(false);
    periodo_->setReadOnly(false);
    // Companies never reached keep their empty outcome: they were not sent.
    for (oficina::lote::ResultadoEmpresa& r : resultados_)
        if (r.cuit.isEmpty()) r.paso = oficina::lote::Paso::SinTocar;
    resumen_->setText(oficina::lote::resumen(resultados_));
    // Emitted once per run, after the buttons and period field are usable again.
    emit terminado();
}

void TFenvioSeleccionadas::closeEvent(QCloseEvent* event) {
    if (enviando()) {
        // The window stays until the companies under way are completed or left untouched.
        cancelar();
        // ignore() keeps the window open; cancelar has set the flag, and a later close once the
        // run ends goes through.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
