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
    const int mes = periodo.left(2).toInt();
    if (mes > 12) return PeriodoEstado::MesMayorA12;
    if (mes == 0) return PeriodoEstado::Incorrecto;
    return PeriodoEstado::Correcto;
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

bool periodoCompleto(const QString& periodo) { return periodo.size() >= 4; }

}  // namespace settlement
