#pragma once
#include <QString>

// The settlement period "mmaa": month 01 to 12 followed by the last two digits of the year.
namespace settlement {

// What leaving the period box does to a short entry: one "0" in front, once only
// ("118" -> "0118", "12" -> "012", "" -> "0"). Four characters or more stay as they are.
QString completarPeriodo(const QString& texto);

enum class PeriodoEstado {
    Correcto,
    MesMayorA12,  // "El mes no puede ser mayor a 12"
    Incorrecto,   // month 00, or characters that are not digits
};

// Checks the month of an entry already completed by completarPeriodo. The year is not checked.
PeriodoEstado verificarPeriodo(const QString& periodo);
// The message shown for a refused period (empty for Correcto).
QString mensajePeriodo(PeriodoEstado estado);

// A period can be saved only with its four characters.
bool periodoCompleto(const QString& periodo);

// Only digits belong in the period box.
bool esTextoDePeriodo(const QString& texto);

}  // namespace settlement
