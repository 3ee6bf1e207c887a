/*
 * Prints a deposit slip and records it. imprimirBoleta picks a transaction, reads the company row,
 * settles the amount and builds the slip. imprimirYMarcar then runs the report and, only when it
 * ran, notes the slip in the history and sets the printed mark. Both writes go on the same
 * transaction, which is committed at the end.
 */
#include "boletas/boleta_print.h"

#include <memory>

#include "core/modulo_database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "report/report.h"
#include "boletas/boleta_reporte.h"
#include "reglas/boleta.h"
#include "boletas/boleta_datos.h"
#include "historial/historial_datos.h"

QString faltaEmpresaTexto() {
    return QStringLiteral(
        "Faltan los datos generales de la cooperativa.\nPuede hacerlo desde el menu general - datos cooperativa");
}

bool imprimirYMarcar(QWidget* parent, db::Transaction& tr, const boleta::Boleta& b, const QString& periodo) {
    if (!b.aviso.isEmpty()) modal::message(parent, b.aviso);
    if (!report::run(parent, QStringLiteral("boleta.rep"), QStringLiteral("Impresion Boleta"), boleta::reportData(b)))
        return false;
    // The history note and the printed mark share tr, so a later commit carries both.
    historial::anotarBoleta(tr, periodo, b.complementaria);
    boleta_datos::marcarImpresa(tr, periodo);
    return true;
}

bool imprimirBoleta(QWidget* parent, const QString& periodo, std::optional<db::Money> importe,
                    db::Transaction* transaction) {
    // own keeps a transaction made here alive until the function returns; a transaction passed in
    // stays the caller's.
    std::unique_ptr<db::Transaction> own;
    if (!transaction) {
        own = std::make_unique<db::Transaction>(DataModule1->ibd1);
        transaction = own.get();
    }
    db::Transaction& tr = *transaction;
    db::UnitOfWork impresion(tr);
    const std::optional<tablas::Empresa> empresa = boleta_datos::leerEmpresa(tr);
    if (!empresa) {
        // A slip without the company's CUIT would carry a bar code no bank can read.
        impresion.rollback();
        modal::message(parent, faltaEmpresaTexto());
        return false;
    }
    // An amount passed in is used even when it is zero. Without one, the period's stored amount is
    // used, and a period missing from "enviado" prints as zero.
    const db::Money amount = importe ? *importe : boleta_datos::importeDelPeriodo(tr, periodo).value_or(db::Money());
    if (!imprimirYMarcar(parent, tr, boleta::desdeEnvio(empresa->nombre, empresa->cuit, periodo, amount), periodo))
        return false;
    impresion.commit();
    return true;
}
