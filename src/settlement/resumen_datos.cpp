/*
 * Reads the saved periods with their columns already summed, turns each into a summary row, sorts
 * the rows newest first and keeps only the requested count. It also builds the company line for
 * the printout and computes the bar rectangles that the window and the printout paint.
 */
#include "settlement/resumen_datos.h"

#include <algorithm>

#include "reglas/cuil.h"
#include "data/transaction.h"
#include "reglas/periodo.h"
#include "tablas/empresa.h"
#include "tablas/liquidacion.h"
#include "reglas/retenciones.h"

namespace settlement {

int ordenCronologico(const QString& periodo) {
    const std::optional<reglas::Periodo> p = reglas::Periodo::deMmaa(periodo);
    // A period that does not parse gets 0, so in the descending sort it falls after every valid
    // period.
    return p ? p->numero() : 0;
}

// "0324" becomes "03/2024".
QString periodoMostrado(const QString& periodo) { return periodo.left(2) + QStringLiteral("/20") + periodo.mid(2); }

std::vector<FilaResumen> leerResumen(db::Transaction& tr, int cuantos) {
    std::vector<FilaResumen> filas;
    // The reads run inside a unit of work that is rolled back after the loop, because nothing here
    // is written.
    db::UnitOfWork lectura(tr);
    for (const tablas::liquidacion::PeriodoSumado& p : tablas::liquidacion::periodosConSumas(tr)) {
        FilaResumen f;
        f.periodo = p.periodo;
        f.enviado = p.enviado == 1;
        f.fechaEnvio = p.fecha_envio;
        f.impreso = p.impresion == 1;
        // Each column sum is rounded to cents on its own.
        f.columnas = p.sumas.convertidos<db::Money>([](db::Money m) { return m.roundedToCents(); });
        // A period without lines keeps the amount it was saved with.
        f.total = p.lineas > 0 ? reglas::importeDeposito(p.sumas) : p.importe.value_or(db::Money());
        filas.push_back(std::move(f));
    }
    lectura.rollback();
    // The period's text orders the month before the year; the summary goes by time.
    std::sort(filas.begin(), filas.end(), [](const FilaResumen& a, const FilaResumen& b) {
        return ordenCronologico(a.periodo) > ordenCronologico(b.periodo);
    });
    // A count of zero or less leaves the list empty.
    if (int(filas.size()) > cuantos) filas.resize(std::max(0, cuantos));
    return filas;
}

QString empresaResumen(db::Transaction& tr) {
    const db::UnitOfWork lectura(tr);
    if (const auto e = tablas::empresa::leer(tr))
        return e->nombre.trimmed() + QStringLiteral(" - CUIT ") + cuil::toShown(e->cuit.trimmed());
    return QString();
}

std::vector<QRectF> barrasGrafico(const QRectF& area, const std::vector<double>& valores) {
    std::vector<QRectF> barras;
    if (valores.empty() || area.isEmpty()) return barras;
    const double mayor = *std::max_element(valores.begin(), valores.end());
    const double paso = area.width() / double(valores.size());
    // Never wider than a bar of a whole year: a few months are not drawn as blocks.
    const double ancho = std::min(paso, area.width() / 12.0) * 0.7;
    barras.reserve(valores.size());
    for (size_t i = 0; i < valores.size(); ++i) {
        // When no value is positive, mayor is not above zero and every bar is flat, so nothing is
        // divided by zero or by a negative.
        const double alto = mayor > 0 && valores[i] > 0 ? area.height() * valores[i] / mayor : 0;
        barras.emplace_back(area.left() + paso * double(i) + (paso - ancho) / 2, area.bottom() - alto, ancho, alto);
    }
    return barras;
}

}  // namespace settlement
