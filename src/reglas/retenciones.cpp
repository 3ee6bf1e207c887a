#include "reglas/retenciones.h"

#include <stdexcept>
#include <vector>

namespace settlement {

std::optional<db::Decimal> porcentaje(const std::vector<Concepto>& conceptos, int codigo) {
    for (const Concepto& c : conceptos)
        if (c.codigo == codigo) return c.valor;
    return std::nullopt;
}

Retenciones calcularRetenciones(db::Decimal sueldo, bool afiliado, db::Decimal porcentajeCuota,
                                db::Decimal porcentajeContribucion) {
    Retenciones r;
    r.cuotaSindical = afiliado ? sueldo.porcentaje(porcentajeCuota) : db::Decimal();
    r.contribucionSolidaria = sueldo.porcentaje(porcentajeContribucion);
    return r;
}

db::Decimal totalLinea(db::Decimal cuotaSindical, db::Decimal contribucionSolidaria, db::Decimal servicios,
                       db::Decimal ajustes) {
    return cuotaSindical + contribucionSolidaria + servicios + ajustes;
}

db::Money totalLinea(db::Money cuotaSindical, db::Money contribucionSolidaria, db::Money servicios, db::Money ajustes) {
    return cuotaSindical + contribucionSolidaria + servicios + ajustes;
}

ImportesLinea conSueldo(ImportesLinea linea, db::Decimal sueldo, db::Decimal porcentajeCuota,
                        db::Decimal porcentajeContribucion) {
    if (!sueldo.isZero()) {
        const Retenciones r = calcularRetenciones(sueldo, linea.afiliado, porcentajeCuota, porcentajeContribucion);
        linea.cuotaSindical = r.cuotaSindical;
        linea.contribucionSolidaria = r.contribucionSolidaria;
    }
    return conTotal(linea);
}

ImportesLinea conTotal(ImportesLinea linea) {
    linea.total = totalLinea(linea.cuotaSindical, linea.contribucionSolidaria, linea.servicios, linea.ajustes);
    return linea;
}

db::Money redondearCentavos(db::Decimal valor) { return valor.centsHalfAwayFromZero(); }

db::Money importeDeposito(db::Money cuotas, db::Money contribuciones, db::Money servicios, db::Money ajustes) {
    return cuotas.roundedToCents() + contribuciones.roundedToCents() + servicios.roundedToCents() +
           ajustes.roundedToCents();
}

AporteLinea aporteDe(db::Decimal cuota, db::Decimal contribucion, db::Decimal servicios, db::Decimal ajustes) {
    auto guardado = [](db::Decimal v) {
        try {
            return v.roundHalfEven();
        } catch (const std::out_of_range&) {
            return db::Money();
        }
    };
    return {guardado(cuota), guardado(contribucion), guardado(servicios), guardado(ajustes)};
}

void Totales::agregar(db::Money cuota, db::Money contribucion, db::Money serv, db::Money aj) {
    agregar(AporteLinea{cuota, contribucion, serv, aj});
}

void Totales::agregar(db::Decimal cuota, db::Decimal contribucion, db::Decimal serv, db::Decimal aj) {
    agregar(aporteDe(cuota, contribucion, serv, aj));
}

void Totales::agregar(const AporteLinea& a) {
    sumas_[0] += a.cuotaSindical;
    sumas_[1] += a.contribucionSolidaria;
    sumas_[2] += a.servicios;
    sumas_[3] += a.ajustes;
    redondear();
}

void Totales::quitar(const AporteLinea& a) {
    sumas_[0] += -a.cuotaSindical;
    sumas_[1] += -a.contribucionSolidaria;
    sumas_[2] += -a.servicios;
    sumas_[3] += -a.ajustes;
    redondear();
}

void Totales::redondear() {
    cuotaSindical = sumas_[0].roundedToCents();
    contribucionSolidaria = sumas_[1].roundedToCents();
    servicios = sumas_[2].roundedToCents();
    ajustes = sumas_[3].roundedToCents();
    total = importeDeposito(sumas_[0], sumas_[1], sumas_[2], sumas_[3]);
}

}  // namespace settlement
