#include "settlement/hoja_medidas.h"

#include <QStringList>
#include <QWidget>

#include "memtable/grid.h"
#include "widgets/anclas.h"

namespace settlement {

void medidasDeHoja(QWidget* ventana, memtable::Grid* grilla, const CajasTotales& cajas,
                   const std::vector<QWidget*>& abajo) {
    grilla->ensancharImportes({QStringLiteral("sueldo"), QStringLiteral("cta_sind"), QStringLiteral("cont_sol"),
                               QStringLiteral("servicios"), QStringLiteral("ajustes"), QStringLiteral("total")});
    const int crece = std::max(0, grilla->anchoCompleto() - grilla->width());
    grilla->resize(grilla->width() + crece, grilla->height());
    ventana->setMinimumSize(0, 0);
    ventana->resize(ventana->width() + crece, ventana->height());

    const std::pair<QWidget*, const char*> bajo[] = {{cajas.cuotaSindical, "cta_sind"},
                                                     {cajas.contribucionSolidaria, "cont_sol"},
                                                     {cajas.servicios, "servicios"},
                                                     {cajas.ajustes, "ajustes"},
                                                     {cajas.total, "total"}};
    std::vector<QWidget*> bajan = abajo;
    for (const auto& [caja, campo] : bajo) {
        const auto [izquierda, ancho] = grilla->columnaEn(QString::fromLatin1(campo), ventana);
        caja->setGeometry(izquierda, caja->y(), ancho, caja->height());
        bajan.push_back(caja);
    }
    widgets::anclar(ventana, {grilla}, bajan);
}

}  // namespace settlement
