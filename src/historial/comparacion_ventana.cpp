/*
 * Shows in a grid what changed between two sendings of one period, and prints the same table. The
 * constructor reads the changes and the company together, turns them into a report::Tabla with
 * armar, and fills the grid from that table's titles and rows. As a result, the screen and the
 * printout show the same strings.
 */
#include "historial/comparacion_ventana.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "reglas/cuil.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "memtable/grid.h"
#include "tablas/empresa.h"
#include "historial/historial_datos.h"
#include "historial/historial_ventana.h"
#include "reglas/periodo.h"
#include "reglas/periodo_envio.h"

report::Tabla TFcomparacion::armar(const QString& razon, const QString& cuit, const QString& periodo, int anterior,
                                   int nuevo, const std::vector<historial::Cambio>& cambios) {
    report::Tabla t;
    t.titulo = QStringLiteral("Comparacion de envios del periodo %1").arg(reglas::periodoConBarra(periodo));
    t.encabezado = {QStringLiteral("%1 - C.U.I.T. %2").arg(razon, cuil::toShown(cuit.trimmed())),
                    QStringLiteral("Envio %1 comparado con el envio %2").arg(nuevo).arg(anterior)};
    t.columnas = historial::titulosComparacion();
    // These are printed widths for the six titles; columns 3 to 5 (Anterior, Nuevo, Diferencia)
    // are right-aligned.
    t.anchos = {22, 40, 30, 22, 22, 22};
    t.derecha = {3, 4, 5};
    for (const historial::Cambio& c : cambios) t.filas.push_back(historial::textos(c));
    return t;
}

TFcomparacion::TFcomparacion(db::Transaction& tr, const QString& periodo, int anterior, int nuevo, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("Fcomparacion"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(760, 360);
    std::vector<historial::Cambio> cambios;
    tablas::Empresa empresa;
    {
        // Both reads run in one unit of work, so the changes and the company come from the same
        // view of the data; the scope ends before any widget is built.
        const db::UnitOfWork lectura(tr);
        cambios = historial::compararEnvios(tr, periodo, anterior, nuevo);
        // When there is no company row, the heading shows an empty name and CUIT instead of
        // failing.
        empresa = tablas::empresa::leer(tr).value_or(tablas::Empresa{});
    }
    documento_ = armar(empresa.nombre, empresa.cuit, periodo, anterior, nuevo, cambios);
    setWindowTitle(documento_.titulo);

    // These are screen widths in pixels, separate from the printed widths set in armar.
    grilla = grillaDeTextos(this, documento_.columnas, {95, 170, 130, 95, 95, 95}, documento_.filas);
    grilla->setObjectName(QStringLiteral("grilla"));
    grilla->setAccessibleName(QStringLiteral("Cambios entre los envios"));
    imprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    imprimir->setObjectName(QStringLiteral("imprimir"));
    salir = new QPushButton(QStringLiteral("Salir"), this);
    salir->setObjectName(QStringLiteral("salir"));
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(imprimir);
    abajo->addStretch();
    abajo->addWidget(salir);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(grilla);
    todo->addLayout(abajo);
    // The preview prints the table kept when the dialog was built; the data is not read again.
    connect(imprimir, &QPushButton::clicked, this, [this] { report::previewTabla(this, documento_); });
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
}
