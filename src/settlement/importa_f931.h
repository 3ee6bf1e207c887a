#pragma once
#include <QByteArrayView>

#include "settlement/importa_archivo.h"

namespace settlement {

// The F.931 file (SICOSS, layout version 42): one employee a line, every line 499 characters,
// Windows-1252. CUIL in columns 1-11, surname and name 12-41, total salary ("Remuneracion
// Total") 70-81 and non-remunerative concepts 406-417, both with a decimal comma
// ("000920000,00"). The salary is the total; the non-remunerative concepts are summed for the
// preview and never added to it. A line that does not fit refuses the whole file, naming it.
inline constexpr int kLargoLineaF931 = 499;
ArchivoLeido leerF931(QByteArrayView contenido);

}  // namespace settlement
