/*
 * Reads a whole F.931 file line by line into salary rows, checking each line's length, its CUIL
 * and both amounts. The read stops at the first line that fails, with a message naming that line,
 * and the rows already taken stay in the result next to the error. Non-remunerative amounts are
 * only summed into noRemunerativos for the preview.
 */
#include "settlement/importa_f931.h"

#include "data/money.h"
#include "settlement/importa_registros.h"

namespace settlement {

using namespace registros;

ArchivoLeido leerF931(QByteArrayView contenido) {
    ArchivoLeido a;
    a.tipo = TipoArchivoSueldos::F931;
    a.campo = QStringLiteral("Remuneracion Total");
    QString& error = a.sueldos.error;
    db::Money noRemunerativos;  // summed as cents: no drift over thousands of lines
    Lineas lineas(contenido);
    QByteArrayView l;
    int n = 0;
    while (lineas.siguiente(&l, &n)) {
        // The columns are fixed, so any length other than 499 would misplace every field after it.
        if (l.size() != kLargoLineaF931) {
            error = QStringLiteral("La línea %1 tiene %2 caracteres; las del F.931 (versión 42) tienen %3.")
                        .arg(n)
                        .arg(l.size())
                        .arg(kLargoLineaF931);
            return a;
        }
        const QByteArrayView cuilCampo = campo(l, 1, 11), total = campo(l, 70, 81), noRemunerativo = campo(l, 406, 417);
        if (!soloDigitos(cuilCampo)) {
            error = QStringLiteral("La línea %1 tiene \"%2\" como CUIL (columnas 1 a 11): debe tener 11 dígitos.")
                        .arg(n)
                        .arg(texto(cuilCampo));
            return a;
        }
        const std::optional<db::Decimal> sueldo = importeConComa(total);
        const std::optional<db::Decimal> aparte = importeConComa(noRemunerativo);
        // When both amounts fail, the message names the salary.
        if (!sueldo || !aparte) {
            error = QStringLiteral(
                        "La línea %1 tiene \"%2\" como %3: debe ser un importe con coma decimal, como "
                        "000920000,00.")
                        .arg(n)
                        .arg(texto(!sueldo ? total : noRemunerativo),
                             !sueldo ? QStringLiteral("Remuneracion Total (columnas 70 a 81)")
                                     : QStringLiteral("conceptos no remunerativos (columnas 406 a 417)"));
            return a;
        }
        FilaSueldo fila;
        fila.linea = n;
        fila.cuilTexto = texto(cuilCampo);
        fila.cuil = fila.cuilTexto;
        fila.nombre = texto(campo(l, 12, 41)).trimmed();
        fila.sueldo.texto = texto(total);
        fila.sueldo.valor = sueldo;
        a.sueldos.filas.push_back(std::move(fila));
        // Each amount is rounded half-even before it is added, so the total is a sum of rounded
        // values.
        noRemunerativos += aparte->roundHalfEven();
    }
    a.noRemunerativos = noRemunerativos;
    // This is reached without rows only when the file has no lines at all, since every line either
    // fails or adds a row.
    if (a.sueldos.filas.empty()) error = QStringLiteral("El archivo está vacío.");
    return a;
}

}  // namespace settlement
