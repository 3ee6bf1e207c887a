#include "settlement/resumen_datos.h"

#include <algorithm>

#include "reglas/cuil.h"
#include "data/transaction.h"
#include "tablas/empresa.h"
#include "tablas/liquidacion.h"
#include "reglas/retenciones.h"

namespace settlement {

int ordenCronologico(const QString& periodo) {
    bool okMes = false, okAnio = false;
    const int mes = periodo.left(2).toInt(&okMes);
    const int anio = periodo.mid(2, 2).toInt(&okAnio);
    if (!okMes || !okAnio || periodo.size() != 4) return 0;
    return (2000 + anio) * 100 + mes;
}

QString periodoMostrado(const QString& periodo) { return periodo.left(2) + QStringLiteral("/20") + periodo.mid(2); }

std::vector<FilaResumen> leerResumen(db::Transaction& tr, int cuantos) {
    std::vector<FilaResumen> filas;
    db::RollbackOnExit fin(tr);
    tr.setActive(true);
    for (const tablas::liquidacion::PeriodoSumado& p : tablas::liquidacion::periodosConSumas(tr)) {
        FilaResumen f;
        f.periodo = p.periodo;
        f.enviado = p.enviado == 1;
        f.fechaEnvio = p.fecha_envio;
        f.impreso = p.impresion == 1;
        f.cuotaSindical = p.cuota_sindical.roundedToCents();
        f.contribucionSolidaria = p.contribucion_solidaria.roundedToCents();
        f.servicios = p.servicios.roundedToCents();
        f.ajustes = p.ajustes.roundedToCents();
        // A period without lines keeps the amount it was saved with.
        f.total = p.lineas > 0 ? importeDeposito(p.cuota_sindical, p.contribucion_solidaria, p.servicios, p.ajustes)
                               : p.importe.value_or(db::Money());
        filas.push_back(std::move(f));
    }
    tr.setActive(false);
    // The period's text orders the month before the year; the summary goes by time.
    std::sort(filas.begin(), filas.end(), [](const FilaResumen& a, const FilaResumen& b) {
        return ordenCronologico(a.periodo) > ordenCronologico(b.periodo);
    });
    if (int(filas.size()) > cuantos) filas.resize(std::max(0, cuantos));
    return filas;
}

QString empresaResumen(db::Transaction& tr) {
    db::RollbackOnExit fin(tr);
    tr.setActive(true);
    QString texto;
    if (const auto e = tablas::empresa::leer(tr))
        texto = e->nombre.trimmed() + QStringLiteral(" - CUIT ") + cuil::toShown(e->cuit.trimmed());
    tr.setActive(false);
    return texto;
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
        const double alto = mayor > 0 && valores[i] > 0 ? area.height() * valores[i] / mayor : 0;
        barras.emplace_back(area.left() + paso * double(i) + (paso - ancho) / 2, area.bottom() - alto, ancho, alto);
    }
    return barras;
}

}  // namespace settlement
