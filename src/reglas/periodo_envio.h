#pragma once
#include <QString>

#include "reglas/periodo.h"

// The checks of the period typed in the send window, in the order the window runs them.
namespace envio {

enum class EstadoPeriodo {
    Vacio,       // nothing typed
    Incorrecto,  // month (first two characters as typed) is 0 or above 12
    AnioFuturo,  // 2000 + the year is after this year
    Correcto,    // still to be looked up in "enviado"
};

struct ChequeoPeriodo {
    EstadoPeriodo estado = EstadoPeriodo::Vacio;
    QString periodo;          // the text after padding: what the box shows and is looked up
    QString mensaje() const;  // the message for a failed check; empty when Correcto
};

// A text shorter than four characters gets one "0" in front (once), after the month check
// and before the year check. A month or year that is not a number throws
// std::invalid_argument naming the text (only pasted text can reach that).
ChequeoPeriodo chequearPeriodo(const QString& texto, int anioActual);

// "mmaa" as the union's log row writes it: "mm/20aa".
using reglas::periodoConBarra;

}  // namespace envio
