/*
 * Checks the worksheet's period box. completarPeriodo pads a short entry first, verificarPeriodo
 * then judges the month through reglas::mesTipeado, and mensajePeriodo gives the refusal text.
 */
#include "reglas/periodo_hoja.h"

#include "reglas/periodo.h"

namespace settlement {

QString completarPeriodo(const QString& texto) { return texto.size() < 4 ? QStringLiteral("0") + texto : texto; }

bool esTextoDePeriodo(const QString& texto) {
    for (QChar c : texto)
        if (c < '0' || c > '9') return false;
    return true;
}

PeriodoEstado verificarPeriodo(const QString& periodo) {
    // Only digits can be typed, but pasted text is not typed: anything else is simply
    // not a period, never a crash.
    if (!esTextoDePeriodo(periodo) || periodo.isEmpty()) return PeriodoEstado::Incorrecto;
    switch (reglas::mesTipeado(periodo)) {
        case reglas::MesTipeado::Correcto:
            return PeriodoEstado::Correcto;
        case reglas::MesTipeado::MayorA12:
            return PeriodoEstado::MesMayorA12;
        case reglas::MesTipeado::Cero:
        // Month 00, and anything mesTipeado cannot read as a month, both end as Incorrecto.
        case reglas::MesTipeado::NoEsNumero:
            break;
    }
    return PeriodoEstado::Incorrecto;
}

QString mensajePeriodo(PeriodoEstado estado) {
    switch (estado) {
        case PeriodoEstado::MesMayorA12:
            return QStringLiteral("El mes no puede ser mayor a 12");
        case PeriodoEstado::Incorrecto:
            return QStringLiteral("Debe ingresar un periodo correcto (ej. 0118) ");
        case PeriodoEstado::Correcto:
            break;
    }
    return QString();
}

// Counts characters only; the digits and the month are left to verificarPeriodo.
bool periodoCompleto(const QString& periodo) { return periodo.size() >= 4; }

}  // namespace settlement
