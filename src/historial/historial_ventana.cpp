/*
 * Builds the history window for one period: its sendings in a read-only grid, each with a check of
 * its export file against the stored hash, and two lists for picking the pair to compare. The
 * constructor reads the sendings once inside a unit of work on the caller's transaction. filas
 * turns them into text rows, and grillaDeTextos loads those rows into an in-memory table shown by
 * a Grid. Comparar opens a TFcomparacion on the chosen pair, lower number first, with the same
 * transaction and period.
 */
#include "historial/historial_ventana.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/settings.h"
#include "data/transaction.h"
#include "memtable/grid.h"
#include "memtable/memtable.h"
#include "modal/modal.h"
#include "historial/comparacion_ventana.h"
#include "historial/historial.h"
#include "historial/historial_datos.h"
#include "reglas/periodo.h"
#include "reglas/periodo_envio.h"

// Each title gets a text field named c0, c1, … in order, so string i of a row fills column i. A
// width missing from anchos defaults to 80. Strings beyond the titles are ignored, and a short row
// leaves its remaining cells unset.
memtable::Grid* grillaDeTextos(QWidget* parent, const QStringList& titulos, const std::vector<int>& anchos,
                               const std::vector<QStringList>& filas, memtable::MemTable** tabla) {
    std::vector<memtable::FieldDef> campos;
    std::vector<memtable::GridColumn> columnas;
    for (int i = 0; i < titulos.size(); ++i) {
        const QString nombre = QStringLiteral("c%1").arg(i);
        campos.emplace_back(nombre, memtable::FieldType::Text);
        columnas.push_back({nombre,
                            titulos[i],
                            i < int(anchos.size()) ? anchos[size_t(i)] : 80,
                            true,
                            Qt::AlignLeft | Qt::AlignVCenter,
                            nullptr,
                            {}});
    }
    // The table is parented to the same widget as the grid, so both live as long as that window.
    auto* t = new memtable::MemTable(campos, parent);
    {
        // The guard holds for this block only: rows are appended and posted one at a time, and the
        // cursor is put on the first row before the guard ends.
        memtable::ControlsDisabled sr(t);
        for (const QStringList& f : filas) {
            const int r = t->append();
            for (int i = 0; i < titulos.size() && i < f.size(); ++i) t->setValue(r, i, f[i]);
            t->post();
        }
        t->first();
    }
    auto* g = new memtable::Grid(parent);
    g->setRowHeights(17, 17);
    g->setTable(t);
    g->setColumns(columnas);
    // tabla is optional; when given, it receives the table so the caller can reach its rows.
    if (tabla) *tabla = t;
    return g;
}

// One row per sending, in the given order. Each file's path is the folder joined with the stored
// file name, and the file is checked against its hash every time the rows are built.
std::vector<QStringList> TFhistorial::filas(const std::vector<historial_envios::HistorialEnvio>& envios,
                                            const QString& carpeta) {
    std::vector<QStringList> out;
    for (const auto& e : envios) {
        const historial::EstadoArchivo estado = historial::estadoArchivo(QDir(carpeta).filePath(e.archivo), e.sha256);
        out.push_back({QString::number(e.numero), e.fecha.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                       QString::number(e.legajos),
                       db::textoImporte(historial::importeDeposito(e), QStringLiteral("###,##0.00")), e.archivo,
                       historial::textoEstado(estado)});
    }
    return out;
}

TFhistorial::TFhistorial(db::Transaction& tr, const QString& periodo, QWidget* parent)
    : QDialog(parent), tr_(tr), periodo_(periodo) {
    setObjectName(QStringLiteral("Fhistorial"));
    setWindowTitle(QStringLiteral("Historial de envios del periodo %1").arg(reglas::periodoConBarra(periodo)));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(720, 320);

    std::vector<historial_envios::HistorialEnvio> lista;
    {
        // The read is wrapped in a unit of work on the caller's transaction, which ends before any
        // widget is built.
        const db::UnitOfWork lectura(tr_);
        lista = historial::enviosDelPeriodo(tr_, periodo_);
    }
    grilla = grillaDeTextos(
        this,
        {QStringLiteral("Envio"), QStringLiteral("Fecha y hora"), QStringLiteral("Legajos"),
         QStringLiteral("Importe a depositar"), QStringLiteral("Archivo"), QStringLiteral("Control del archivo")},
        {45, 125, 55, 110, 150, 160}, filas(lista, Settings::current().effectiveExportFolder()), &envios);
    grilla->setObjectName(QStringLiteral("grilla"));
    grilla->setAccessibleName(QStringLiteral("Envios del periodo"));

    anterior = new QComboBox(this);
    anterior->setObjectName(QStringLiteral("anterior"));
    nuevo = new QComboBox(this);
    nuevo->setObjectName(QStringLiteral("nuevo"));
    // Each item carries its sending's number as data, and compararClick reads that data back
    // rather than the item's position.
    for (const auto& e : lista) {
        anterior->addItem(QStringLiteral("Envio %1").arg(e.numero), e.numero);
        nuevo->addItem(QStringLiteral("Envio %1").arg(e.numero), e.numero);
    }
    // The last two sendings, the usual question after a correction.
    anterior->setCurrentIndex(std::max(0, anterior->count() - 2));
    nuevo->setCurrentIndex(nuevo->count() - 1);
    auto* etiquetaAnterior = new QLabel(QStringLiteral("&Comparar el"), this);
    etiquetaAnterior->setBuddy(anterior);
    auto* etiquetaNuevo = new QLabel(QStringLiteral("con el"), this);
    etiquetaNuevo->setBuddy(nuevo);
    comparar = new QPushButton(QStringLiteral("Comparar"), this);
    comparar->setObjectName(QStringLiteral("comparar"));
    // Fewer than two sendings leave nothing to compare.
    comparar->setEnabled(lista.size() >= 2);
    salir = new QPushButton(QStringLiteral("Salir"), this);
    salir->setObjectName(QStringLiteral("salir"));

    auto* abajo = new QHBoxLayout;
    abajo->addWidget(etiquetaAnterior);
    abajo->addWidget(anterior);
    abajo->addWidget(etiquetaNuevo);
    abajo->addWidget(nuevo);
    abajo->addWidget(comparar);
    abajo->addStretch();
    abajo->addWidget(salir);
    auto* todo = new QVBoxLayout(this);
    // The note is shown above the grid only when the period has no stored sendings.
    if (lista.empty())
        todo->addWidget(new QLabel(QStringLiteral("Periodo sin historial: enviado antes de que se guardara."), this));
    todo->addWidget(grilla);
    todo->addLayout(abajo);

    connect(comparar, &QPushButton::clicked, this, &TFhistorial::compararClick);
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
}

void TFhistorial::compararClick() {
    const int a = anterior->currentData().toInt();
    const int b = nuevo->currentData().toInt();
    // Even with the button enabled, both lists can point at the same sending, so that case is
    // stopped here.
    if (a == b) {
        modal::message(this, QStringLiteral("Elija dos envios distintos para compararlos."));
        return;
    }
    // Picking 3 against 1 still compares 1 with 3. The window belongs to this scope and is deleted
    // when exec returns.
    std::unique_ptr<TFcomparacion> ventana(new TFcomparacion(tr_, periodo_, std::min(a, b), std::max(a, b), this));
    modal::exec(ventana.get());
}
