/*
 * Builds one employee's certificate from the sending history and the company row, and opens it in
 * print preview once the employee has been chosen in the search dialog.
 */
#include "historial/constancia.h"

#include <QDate>

#include "reglas/cuil.h"
#include "core/modulo_database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "reference/buscador.h"
#include "tablas/empresa.h"
#include "historial/historial_datos.h"

namespace constancia {

report::Tabla documento(db::Transaction& tr, const QString& cuil, const QString& nombre) {
    std::vector<historial::RenglonConstancia> renglones;
    tablas::Empresa empresa;
    {
        // The lines and the company are read in one unit of work, so both come from the same view
        // of the data.
        const db::UnitOfWork lectura(tr);
        renglones = historial::constanciaDe(tr, cuil);
        empresa = tablas::empresa::leer(tr).value_or(tablas::Empresa{});
    }

    report::Tabla t;
    t.titulo = QStringLiteral("Constancia de aportes y contribuciones depositados");
    t.encabezado = {
        QStringLiteral("Empleador: %1 - C.U.I.T. %2").arg(empresa.nombre, cuil::toShown(empresa.cuit.trimmed())),
        QStringLiteral("Empleado: %1 - C.U.I.L. %2").arg(nombre.trimmed(), cuil::toShown(cuil)),
        QStringLiteral("Importes tal como se enviaron a NORVALIA en el ultimo envio de cada periodo.")};
    t.columnas = historial::titulosConstancia();
    t.anchos = {14, 20, 12, 20, 20, 52, 20};
    t.derecha = {1, 3, 4};
    for (const auto& r : renglones) t.filas.push_back(historial::textos(r));
    // The footer carries the issue date, which is today's date and not the date of any sending.
    t.pie = {QStringLiteral("Emitida el %1.").arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")))};
    return t;
}

void mostrar(QWidget* parent) {
    // The search answers at once; the certificate follows once an employee is chosen. The search
    // is the parent's child: it never answers after the parent is gone.
    abrirBuscador(parent, QStringLiteral("afiliado"), [parent](TFbuscador& b) {
        const QString cuilElegido = b.campo(QStringLiteral("cuil")).asString().trimmed();
        // When the CUIL is blank, no certificate is built.
        if (cuilElegido.isEmpty()) return;
        const QString nombre = b.campo(QStringLiteral("nombre")).asString();
        // The transaction is opened only after an employee is chosen, so nothing is held open
        // while the search waits.
        db::Transaction tr(DataModule1->ibd1, db::TransactionOptions::concurrency());
        report::previewTabla(parent, documento(tr, cuilElegido, nombre));
    });
}

}  // namespace constancia
