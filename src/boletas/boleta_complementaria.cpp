/*
 * After a sending, offers either a complementary slip or the whole slip. The period's balance is
 * read from the history in a short read. The choice is offered only when the last sending declares
 * more than a printed one and its amount equals `importe`. A complementary slip for the difference
 * is printed and recorded through imprimirYMarcar, inside its own unit of work.
 */
#include "boletas/boleta_complementaria.h"

#include "core/CustomMsgBox.h"
#include "data/transaction.h"
#include "data/statement.h"
#include "modal/modal.h"
#include "reglas/boleta.h"
#include "boletas/boleta_datos.h"
#include "boletas/boleta_print.h"
#include "historial/historial.h"
#include "historial/historial_datos.h"

QString preguntaComplementaria(db::Money diferencia, int envio, int envioImpreso) {
    return QStringLiteral(
               "El envio %1 declara $ %2 mas que el envio %3, cuya boleta ya se imprimio.\n"
               "Imprime la boleta complementaria, solo por la diferencia, o la boleta completa?")
        .arg(envio)
        .arg(boleta::formatImporte(diferencia))
        .arg(envioImpreso);
}

bool imprimirBoletaDelEnvio(QWidget* parent, const QString& periodo, db::Money importe, db::Transaction& tr) {
    std::optional<historial::Saldo> saldo;
    {
        // The read closes in its own scope, before the message box waits for the user.
        const db::UnitOfWork lectura(tr);
        saldo = historial::saldoDelPeriodo(tr, periodo);
    }
    // A lower or equal amount has nothing more to deposit: only the whole slip is offered.
    if (!saldo || saldo->diferencia() <= db::Money() || saldo->importe != importe)
        return imprimirBoleta(parent, periodo, importe, &tr);
    const int eleccion = MsgBox(
        QStringLiteral("Imprimir Boleta"),
        preguntaComplementaria(saldo->diferencia(), saldo->envio, saldo->envioImpreso), mtConfirmation,
        {QStringLiteral("Boleta complementaria"), QStringLiteral("Boleta completa"), QStringLiteral("Cancelar")}, 0);
    // Button 1 prints the whole slip; any answer other than 0, Cancelar included, returns false.
    if (eleccion == 1) return imprimirBoleta(parent, periodo, importe, &tr);
    if (eleccion != 0) return false;

    db::UnitOfWork impresion(tr);
    const std::optional<tablas::Empresa> empresa = boleta_datos::leerEmpresa(tr);
    if (!empresa) {
        // Rolled back before the message, so nothing is held open while the user reads it.
        impresion.rollback();
        modal::message(parent, faltaEmpresaTexto());
        return false;
    }
    boleta::Boleta b = boleta::desdeEnvio(empresa->nombre, empresa->cuit, periodo, saldo->diferencia());
    // The mark names the sending whose extra amount this slip covers.
    b.marca = historial::marcaComplementaria(saldo->envio);
    b.complementaria = saldo->diferencia();
    // On failure the unit of work is left uncommitted.
    if (!imprimirYMarcar(parent, tr, b, periodo)) return false;
    impresion.commit();
    return true;
}
