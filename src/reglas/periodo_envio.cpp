/*
 * Runs the send window's period checks in order: empty text, then the typed month, then padding to
 * four characters, then the year against the current one. A month or year that does not parse
 * throws through entero instead of returning a state.
 */
#include "reglas/periodo_envio.h"

#include <stdexcept>

#include "reglas/periodo.h"

namespace envio {

namespace {

int entero(const QString& texto) {
    bool ok = false;
    const int v = texto.toInt(&ok, 10);
    if (!ok) throw std::invalid_argument(QStringLiteral("'%1' no es un valor entero valido").arg(texto).toStdString());
    return v;
}

}  // namespace

QString ChequeoPeriodo::mensaje() const {
    switch (estado) {
        case EstadoPeriodo::Vacio:
            return QStringLiteral("No puede dejar el periodo vacio");
        case EstadoPeriodo::Incorrecto:
            return QStringLiteral("El periodo ingresado no es correcto");
        case EstadoPeriodo::AnioFuturo:
            return QStringLiteral("El a\u00F1o no puede ser mayor al a\u00F1o actual");
        case EstadoPeriodo::Correcto:
            break;
    }
    return QString();
}

ChequeoPeriodo chequearPeriodo(const QString& texto, int anioActual) {
    ChequeoPeriodo r;
    r.periodo = texto;
    if (texto.isEmpty()) return r;
    switch (reglas::mesTipeado(texto)) {
        case reglas::MesTipeado::NoEsNumero:
            entero(texto.left(2));  // throws, naming the text
            break;
        case reglas::MesTipeado::Cero:
        case reglas::MesTipeado::MayorA12:
            r.estado = EstadoPeriodo::Incorrecto;
            return r;
        case reglas::MesTipeado::Correcto:
            break;
    }
    // Padding comes only after the month check: "118" is checked as month 11, then becomes "0118",
    // with year 18.
    if (r.periodo.size() < 4) r.periodo.prepend(QLatin1Char('0'));
    entero(r.periodo.left(2));  // the month again: it must still be a number
    const int anio = entero(r.periodo.right(2));
    // E.g. "0130" checked in 2026: 2030 is after 2026, so the result is AnioFuturo.
    r.estado = 2000 + anio > anioActual ? EstadoPeriodo::AnioFuturo : EstadoPeriodo::Correcto;
    return r;
}

}  // namespace envio
