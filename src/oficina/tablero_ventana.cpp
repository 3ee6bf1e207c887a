/*
 * Shows every company of the installation for one period and keeps each row current. On the way
 * in, cargarPeriodo fills `filas_` from the summaries the index already keeps, then releer queues
 * one read per company on the `lectores()` pool. Each read task reads the company, stores the
 * result in the index, and posts the summary back through a Relectura to leida and then aplicar on
 * the window's thread. Index changes arrive through `cambio`, are looked up on the one-thread
 * `avisadores()` pool, and reach aplicar through `avisos_`. Table rows find their FilaTablero
 * through the kPosicion value on their CUIT cell, since sorting moves the rows.
 */
#include "oficina/tablero_ventana.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <atomic>
#include <limits>
#include <set>

#include "reglas/cuil.h"
#include "plataforma/archivo_privado.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "report/report.h"

namespace tablero {

// What a background read shares with its tasks: the board may close, or change period, before
// they end. Lives in the window's thread; its tasks only read `cancelada`.
struct Relectura : QObject {
    // Set by the window when it closes or starts another read. A task checks it before reading,
    // and the queued delivery checks it again before calling alLeer, so results of an abandoned
    // read are dropped.
    std::atomic<bool> cancelada{false};
    // The lambda captures the window's `this`. It is only called while `cancelada` is false, and
    // the destructor sets that first.
    std::function<void(const Resumen&)> alLeer;  // the window's thread only
};

}  // namespace tablero

using tablero::Estado;
using tablero::FilaTablero;
using tablero::Resumen;

namespace {

// The reads run here, a few at a time, apart from every other pool of the program.
QThreadPool& lectores() {
    static QThreadPool pool;
    // Runs once, on first use, to cap the pool's threads; `listo` exists only to force that
    // one-time setup.
    static const bool listo = [] {
        pool.setMaxThreadCount(TFtablero::kAlaVez);
        return true;
    }();
    (void)listo;
    return pool;
}

// Changes told by the index are looked up here, one at a time, never behind the reads.
QThreadPool& avisadores() {
    static QThreadPool pool;
    static const bool listo = [] {
        // A single thread, so index lookups run one after another and never queue behind the
        // company reads of the other pool.
        pool.setMaxThreadCount(1);
        return true;
    }();
    (void)listo;
    return pool;
}

// The index into `filas_`, stored on each row's CUIT cell; every row-to-data lookup goes through
// it because sorting reorders the table.
constexpr int kPosicion = Qt::UserRole;
constexpr int kOrden = Qt::UserRole + 1;

// Sorts by the value it carries (an amount, a date, a number), not by its text.
class Celda : public QTableWidgetItem {
public:
    Celda(const QString& texto, const QVariant& orden) : QTableWidgetItem(texto) {
        setData(kOrden, orden);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // When either key is text, this compares locale-aware; otherwise QVariant::compare orders
    // numbers and dates by value. Unread figures carry -1, so in ascending order an amount of -1.0
    // sorts before 1500.0.
    bool operator<(const QTableWidgetItem& otra) const override {
        const QVariant a = data(kOrden), b = otra.data(kOrden);
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
        return QVariant::compare(a, b) == QPartialOrdering::Less;
    }
};

// Builds 24 "mmaa" codes, newest first, starting at today's month: the month zero-padded to two
// digits, then the year modulo 100; month 3 of a year ending in 07 gives "0307".
QList<QString> periodos(const QDate& hoy) {
    QList<QString> out;
    // Starting on day 1 keeps addMonths(-1) on whole months, with no end-of-month clamping.
    QDate mes(hoy.year(), hoy.month(), 1);
    for (int i = 0; i < 24; ++i, mes = mes.addMonths(-1))
        out << QStringLiteral("%1%2")
                   .arg(mes.month(), 2, 10, QLatin1Char('0'))
                   .arg(mes.year() % 100, 2, 10, QLatin1Char('0'));
    return out;
}

}  // namespace

// Waits for the pending reads first, then for any index lookups still queued.
void tablero::esperarLecturas() {
    lectores().waitForDone();
    avisadores().waitForDone();
}

// Builds the widgets, creates `avisos_` before connecting to the index (lookups post to it), then
// loads the chosen period and starts the reads.
TFtablero::TFtablero(QWidget* parent, std::vector<empresas::Empresa> lista, int actual,
                     std::function<void(int posicion)> alAbrir, const QDate& hoy)
    : QDialog(parent), lista_(std::move(lista)), actual_(actual), alAbrir_(std::move(alAbrir)), hoy_(hoy) {
    setObjectName(QStringLiteral("Ftablero"));
    setWindowTitle(QStringLiteral("Tablero del mes"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    periodo = new QComboBox(this);
    periodo->setObjectName(QStringLiteral("periodo"));
    // Each item shows the readable period but carries the "mmaa" code, which periodoElegido
    // returns.
    for (const QString& p : periodos(hoy_)) periodo->addItem(tablero::periodoMostrado(p), p);
    // The month whose deposit falls due now: the one before today's.
    periodo->setCurrentIndex(1);
    auto* etiquetaPeriodo = new QLabel(QStringLiteral("&Periodo:"), this);
    etiquetaPeriodo->setBuddy(periodo);

    buscar = new QLineEdit(this);
    buscar->setObjectName(QStringLiteral("buscar"));
    buscar->setClearButtonEnabled(true);
    auto* etiquetaBuscar = new QLabel(QStringLiteral("&Buscar (CUIT o Razon Social):"), this);
    etiquetaBuscar->setBuddy(buscar);

    estado = new QComboBox(this);
    estado->setObjectName(QStringLiteral("estado"));
    estado->addItem(QStringLiteral("Todos"), -1);
    for (int e = 0; e < tablero::kEstados; ++e) estado->addItem(tablero::texto(Estado(e)), e);
    auto* etiquetaEstado = new QLabel(QStringLiteral("&Estado:"), this);
    etiquetaEstado->setBuddy(estado);

    tabla = new QTableWidget(0, cColumnas, this);
    tabla->setObjectName(QStringLiteral("tabla"));
    tabla->setAccessibleName(QStringLiteral("Empresas del periodo"));
    tabla->setHorizontalHeaderLabels({QStringLiteral("CUIT"), QStringLiteral("Razon Social"),
                                      QStringLiteral("Empleados"), QStringLiteral("Estado"), QStringLiteral("Importe"),
                                      QStringLiteral("Vence"), QStringLiteral("Dias"), QStringLiteral("Cifras"),
                                      QStringLiteral("Aviso")});
    tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla->setTabKeyNavigation(false);
    tabla->verticalHeader()->setVisible(false);
    tabla->horizontalHeader()->setStretchLastSection(true);
    tabla->setSortingEnabled(true);
    tabla->sortByColumn(cNombre, Qt::AscendingOrder);
    auto* etiquetaTabla = new QLabel(QStringLiteral("E&mpresas:"), this);
    etiquetaTabla->setBuddy(tabla);
    // Enter on a row, or a double click, opens it.
    connect(tabla, &QTableWidget::activated, this, &TFtablero::AbrirClick);

    totalesTexto = new QLabel(this);
    totalesTexto->setObjectName(QStringLiteral("totales"));
    totalesTexto->setAccessibleName(QStringLiteral("Totales"));
    totalesTexto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    totalesTexto->setWordWrap(true);
    progreso = new QLabel(this);
    progreso->setObjectName(QStringLiteral("progreso"));
    progreso->setAccessibleName(QStringLiteral("Lectura de las empresas"));

    Abrir = new QPushButton(QStringLiteral("&Abrir"), this);
    Abrir->setObjectName(QStringLiteral("Abrir"));
    Releer = new QPushButton(QStringLiteral("&Releer empresas"), this);
    Releer->setObjectName(QStringLiteral("Releer"));
    Exportar = new QPushButton(QStringLiteral("E&xportar a Excel..."), this);
    Exportar->setObjectName(QStringLiteral("Exportar"));
    Salir = new QPushButton(QStringLiteral("&Salir"), this);
    Salir->setObjectName(QStringLiteral("Salir"));
    // With no auto-default button, Enter is not taken by a button and reaches the table's
    // activated signal.
    for (QPushButton* b : {Abrir, Releer, Exportar, Salir}) b->setAutoDefault(false);
    connect(Abrir, &QPushButton::clicked, this, &TFtablero::AbrirClick);
    connect(Releer, &QPushButton::clicked, this, &TFtablero::ReleerClick);
    connect(Exportar, &QPushButton::clicked, this, &TFtablero::ExportarClick);
    connect(Salir, &QPushButton::clicked, this, &QDialog::reject);
    connect(buscar, &QLineEdit::textChanged, this, &TFtablero::filtrar);
    connect(estado, &QComboBox::currentIndexChanged, this, &TFtablero::filtrar);
    // A new period rebuilds every row and restarts the reads.
    connect(periodo, &QComboBox::currentIndexChanged, this, &TFtablero::cargarPeriodo);

    auto* filtros = new QHBoxLayout;
    filtros->addWidget(etiquetaPeriodo);
    filtros->addWidget(periodo);
    filtros->addSpacing(12);
    filtros->addWidget(etiquetaBuscar);
    filtros->addWidget(buscar, 1);
    filtros->addSpacing(12);
    filtros->addWidget(etiquetaEstado);
    filtros->addWidget(estado);
    auto* botones = new QHBoxLayout;
    botones->addWidget(Abrir);
    botones->addWidget(Releer);
    botones->addWidget(Exportar);
    botones->addStretch();
    botones->addWidget(progreso);
    botones->addWidget(Salir);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(filtros);
    todo->addWidget(etiquetaTabla);
    todo->addWidget(tabla, 1);
    todo->addWidget(totalesTexto);
    todo->addLayout(botones);
    setTabOrder(periodo, buscar);
    setTabOrder(buscar, estado);
    setTabOrder(estado, tabla);
    setTabOrder(tabla, Abrir);
    resize(1000, 560);

    // The deleter uses deleteLater because the last pool task holding the pointer may let go of it
    // on a worker thread, while the object belongs to the window's thread.
    avisos_ =
        std::shared_ptr<tablero::Relectura>(new tablero::Relectura, [](tablero::Relectura* r) { r->deleteLater(); });
    // Changes from the index go to aplicar, not leida, so they do not count against the pending
    // reads.
    avisos_->alLeer = [this](const Resumen& r) { aplicar(r); };
    conectarIndice();
    cargarPeriodo();
    tabla->setFocus(Qt::OtherFocusReason);
}

// Stops the queued deliveries from calling into this window; the Relectura objects live on until
// their last task lets go.
TFtablero::~TFtablero() {
    if (relectura_) relectura_->cancelada = true;
    avisos_->cancelada = true;
}

// The index's first creation runs in the readers; until then the board shows what they read.
tablero::Indice* TFtablero::indiceListo() const { return tablero::indiceListo() ? tablero::indice() : nullptr; }

// `conectado_` keeps this to one connection, since a second one would deliver each change twice.
// It is called again from leida because a read may have just created the index.
void TFtablero::conectarIndice() {
    if (conectado_) return;
    if (tablero::Indice* indice = indiceListo()) {
        // Queued, because `cambio` is emitted from the worker thread that changed the index.
        connect(indice, &tablero::Indice::cambio, this, &TFtablero::cambioEnIndice, Qt::QueuedConnection);
        conectado_ = true;
    }
}

QString TFtablero::periodoElegido() const { return periodo->currentData().toString(); }

// `desde_` marks the load time: rows whose figures were read before it show as "por verificar".
// Without an index, or when reading it fails, `guardados` stays empty and the rows come from
// `lista_` alone until the reads fill them.
void TFtablero::cargarPeriodo() {
    desde_ = QDateTime::currentDateTime();
    std::vector<Resumen> guardados;
    if (tablero::Indice* indice = indiceListo()) {
        try {
            guardados = indice->delPeriodo(periodoElegido());
        } catch (const db::DbError&) {  // NOLINT(bugprone-empty-catch): every company is read below
        }
    }
    filas_ = tablero::filas(lista_, guardados, periodoElegido(), desde_);
    // Sorting is off while filling, or each setItem could re-sort and move rows under the index
    // `i`.
    tabla->setSortingEnabled(false);
    tabla->clearContents();
    tabla->setRowCount(int(filas_.size()));
    for (int i = 0; i < int(filas_.size()); ++i) mostrarFila(i, filas_[size_t(i)]);
    tabla->setSortingEnabled(true);
    tabla->resizeColumnsToContents();
    if (tabla->rowCount() > 0) tabla->setCurrentCell(0, cCuit);
    filtrar();
    releer();
}

// Replacing `relectura_` cancels the previous read's tasks. Each new task holds its own shared
// pointer, so the object outlives the window if needed.
void TFtablero::releer() {
    if (relectura_) relectura_->cancelada = true;
    relectura_ =
        std::shared_ptr<tablero::Relectura>(new tablero::Relectura, [](tablero::Relectura* r) { r->deleteLater(); });
    relectura_->alLeer = [this](const Resumen& r) { leida(r); };
    // The company open now first: its own windows change it without telling anyone.
    std::vector<int> orden;
    // An `actual_` of -1, or one out of range, puts no company first.
    if (actual_ >= 0 && actual_ < int(lista_.size())) orden.push_back(actual_);
    for (int i = 0; i < int(lista_.size()); ++i)
        if (i != actual_) orden.push_back(i);
    // Counts the answers this read still waits for; leida decrements it.
    pendientes_ = int(orden.size());
    progreso->setText(pendientes_ > 0 ? QStringLiteral("Releyendo empresas: faltan %1").arg(pendientes_) : QString());
    const QString p = periodoElegido();
    for (int i : orden) {
        std::shared_ptr<tablero::Relectura> rel = relectura_;
        // Copied by value, because the task runs on another thread after the loop ends.
        const empresas::Empresa empresa = lista_[size_t(i)];
        lectores().start([rel, empresa, p]() {
            // Checked before the read, so a cancelled batch skips the costly open of the company's
            // database.
            if (rel->cancelada) return;
            Resumen r = tablero::leerEmpresa(empresa, p);
            if (tablero::Indice* indice = tablero::indice()) {
                try {
                    // guardarLectura keeps the index's own notes (e-mailed slip, batch outcome),
                    // and buscar returns the merged summary so the board shows them too. On a
                    // DbError the raw read is shown.
                    indice->guardarLectura(r);
                    if (auto guardado = indice->buscar(r.base, p)) r = *guardado;
                } catch (const db::DbError&) {  // NOLINT(bugprone-empty-catch): the board shows what was read
                }
            }
            // The call holds no reference: an event dropped with its object must not release
            // the object from inside Qt's event list.
            tablero::Relectura* destino = rel.get();
            // With `destino` as context, the lambda runs on the thread of the Relectura, which is
            // the window's thread.
            QMetaObject::invokeMethod(
                destino,
                [destino, r]() {
                    if (!destino->cancelada && destino->alLeer) destino->alLeer(r);
                },
                Qt::QueuedConnection);
        });
    }
    // With an empty list no read will ever reach leida, so the end is signalled here.
    if (pendientes_ == 0) emit relecturaTerminada();
}

// Resets `desde_` and redraws every row as unconfirmed, mapping table rows to data through
// kPosicion, until the new reads confirm them.
void TFtablero::ReleerClick() {
    desde_ = QDateTime::currentDateTime();
    for (FilaTablero& f : filas_) f.confirmado = false;
    tabla->setSortingEnabled(false);
    for (int fila = 0; fila < tabla->rowCount(); ++fila) {
        const int pos = tabla->item(fila, cCuit)->data(kPosicion).toInt();
        mostrarFila(fila, filas_[size_t(pos)]);
    }
    tabla->setSortingEnabled(true);
    releer();
}

// Linear search; -1 when no row carries that position.
int TFtablero::filaDe(int posicion) const {
    for (int fila = 0; fila < tabla->rowCount(); ++fila)
        if (tabla->item(fila, cCuit) && tabla->item(fila, cCuit)->data(kPosicion).toInt() == posicion) return fila;
    return -1;
}

// Replaces all nine cells of the row. The sort keys put unread figures at -1, and an empty "Dias"
// at the largest int so it sorts last. When the row has data and its last read failed, "Aviso"
// shows the problem, but it still sorts by the batch's aviso.
void TFtablero::mostrarFila(int fila, const FilaTablero& f) {
    const Resumen& r = f.resumen;
    const bool datos = f.conDatos();
    const QString dias = tablero::textoDias(f, hoy_);
    QList<QTableWidgetItem*> celdas{
        new Celda(r.cuit.isEmpty() ? QString() : cuil::toShown(r.cuit), r.cuit),
        new Celda(r.nombre, r.nombre),
        new Celda(datos ? QString::number(r.empleados) : QString(), datos ? r.empleados : -1),
        new Celda(tablero::textoEstado(f, hoy_), datos ? int(r.estado(hoy_)) : -1),
        new Celda(tablero::textoImporte(r.importe), r.importe ? r.importe->toDouble() : -1.0),
        new Celda(r.vence.isValid() ? r.vence.toString(QStringLiteral("dd/MM/yyyy")) : QString(), r.vence),
        new Celda(dias, dias.isEmpty() ? std::numeric_limits<int>::max() : dias.toInt()),
        new Celda(f.confirmado ? QStringLiteral("verificadas") : QStringLiteral("por verificar"), f.confirmado ? 1 : 0),
        new Celda(!r.problema.isEmpty() && datos ? r.problema : r.aviso, r.aviso),
    };
    // kPosicion lives only on the CUIT cell; every lookup reads it from there.
    celdas[cCuit]->setData(kPosicion, f.posicion);
    for (int c : {cEmpleados, cImporte, cDias}) celdas[c]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int c = 0; c < cColumnas; ++c) {
        // A figure not read again since the board opened is shown apart, and says so in "Cifras".
        if (!f.confirmado) celdas[c]->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
        tabla->setItem(fila, c, celdas[c]);
    }
}

// Pointers into `filas_` in the table's current order, valid until cargarPeriodo rebuilds
// `filas_`.
std::vector<const FilaTablero*> TFtablero::visibles() const {
    std::vector<const FilaTablero*> out;
    for (int fila = 0; fila < tabla->rowCount(); ++fila) {
        if (tabla->isRowHidden(fila)) continue;
        out.push_back(&filas_[size_t(tabla->item(fila, cCuit)->data(kPosicion).toInt())]);
    }
    return out;
}

// Hides the rows that fail the search text or the chosen state, then recomputes the totals over
// the rows still shown.
void TFtablero::filtrar() {
    const int e = estado->currentData().toInt();
    const std::optional<Estado> filtro = e < 0 ? std::nullopt : std::optional<Estado>(Estado(e));
    for (int fila = 0; fila < tabla->rowCount(); ++fila) {
        const FilaTablero& f = filas_[size_t(tabla->item(fila, cCuit)->data(kPosicion).toInt())];
        tabla->setRowHidden(fila, !tablero::coincide(f, buscar->text(), filtro, hoy_));
    }
    mostrarTotales();
}

void TFtablero::mostrarTotales() {
    totalesTexto->setText(QStringLiteral("Totales: ") + tablero::textoTotales(tablero::totales(visibles(), hoy_)));
}

// Drops a result for another period; counts down the pending reads and signals the end at zero.
void TFtablero::leida(const Resumen& r) {
    if (r.periodo != periodoElegido()) return;
    conectarIndice();
    --pendientes_;
    progreso->setText(pendientes_ > 0 ? QStringLiteral("Releyendo empresas: faltan %1").arg(pendientes_)
                                      : QStringLiteral("Empresas releidas"));
    aplicar(r);
    if (pendientes_ == 0) emit relecturaTerminada();
}

// Matches by database name. A row is confirmed only when the read had no problem and is not older
// than `desde_`: after a re-read at 10:00, a summary read at 9:58 stays "por verificar". An
// identical summary is skipped so the row is not redrawn.
void TFtablero::aplicar(const Resumen& r) {
    if (r.periodo != periodoElegido()) return;
    for (FilaTablero& f : filas_) {
        if (f.empresa.base != r.base) continue;
        const bool confirmado = r.problema.isEmpty() && r.leido >= desde_;
        if (f.resumen == r && f.confirmado == confirmado) continue;
        f.resumen = r;
        f.confirmado = confirmado;
        // Rows keep their place while the board re-sorts; the chosen ones stay chosen.
        tabla->setSortingEnabled(false);
        const int fila = filaDe(f.posicion);
        if (fila >= 0) mostrarFila(fila, f);
        tabla->setSortingEnabled(true);
        filtrar();
    }
}

// Ignores other periods. If the lookup fails or finds no summary, the change is dropped.
void TFtablero::cambioEnIndice(const QString& base, const QString& p) {
    if (p != periodoElegido()) return;
    // The index is read off the window's thread: while the companies are read, its database
    // may make a query wait for seconds.
    std::shared_ptr<tablero::Relectura> canal = avisos_;
    avisadores().start([canal, base, p]() {
        if (canal->cancelada) return;
        tablero::Indice* indice = tablero::indice();
        if (!indice) return;
        std::optional<Resumen> r;
        try {
            r = indice->buscar(base, p);
        } catch (const db::DbError&) {
            return;
        }
        if (!r) return;
        tablero::Relectura* destino = canal.get();
        QMetaObject::invokeMethod(
            destino,
            [destino, r = *r]() {
                if (!destino->cancelada && destino->alLeer) destino->alLeer(r);
            },
            Qt::QueuedConnection);
    });
}

// The set removes duplicate rows and orders them by table row; selected rows that are hidden are
// left out.
std::vector<empresas::Empresa> TFtablero::seleccionadas() const {
    std::set<int> filas;
    for (const QModelIndex& i : tabla->selectionModel()->selectedRows())
        if (!tabla->isRowHidden(i.row())) filas.insert(i.row());
    std::vector<empresas::Empresa> out;
    out.reserve(filas.size());
    for (int fila : filas) out.push_back(filas_[size_t(tabla->item(fila, cCuit)->data(kPosicion).toInt())].empresa);
    return out;
}

// Passes the row's kPosicion value to `alAbrir_`; it does nothing with no current row, a hidden
// row, or no callback.
void TFtablero::AbrirClick() {
    const int fila = tabla->currentRow();
    if (fila < 0 || tabla->isRowHidden(fila) || !alAbrir_) return;
    const int posicion = tabla->item(fila, cCuit)->data(kPosicion).toInt();
    alAbrir_(posicion);
}

// Exports the visible rows in their shown order. An empty workbook and a failed write both reach
// the same error message.
void TFtablero::ExportarClick() {
    const QString p = periodoElegido();
    const QString sugerido = QDir(report::pdfFolder()).filePath(QStringLiteral("tablero_%1.xlsx").arg(p));
    const QString archivo = modal::saveFileName(this, QStringLiteral("Exportar tablero"), sugerido,
                                                QStringLiteral("Planilla de Excel (*.xlsx)"));
    if (archivo.isEmpty()) return;
    try {
        const QByteArray datos = tablero::tableroXlsx(visibles(), p, hoy_);
        if (datos.isEmpty()) throw db::DbError(QStringLiteral("No se pudo armar la planilla."));
        privado::escribirArchivo(archivo, datos);
    } catch (const db::DbError& e) {
        modal::error(this,
                     QStringLiteral("No se pudo grabar el tablero en %1.\n%2").arg(archivo, db::textoParaUsuario(e)));
        return;
    }
    modal::message(
        this, QStringLiteral("El tablero del periodo %1 se grabo en %2").arg(tablero::periodoMostrado(p), archivo));
}

// The board is modeless and deletes itself on close; its destructor then cancels the reads still
// pending.
TFtablero* abrirTablero(QWidget* parent, std::vector<empresas::Empresa> lista, int actual,
                        std::function<void(int posicion)> alAbrir, const QDate& hoy) {
    auto* ventana = new TFtablero(parent, std::move(lista), actual, std::move(alAbrir), hoy);
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    ventana->setModal(false);
    ventana->show();
    return ventana;
}
