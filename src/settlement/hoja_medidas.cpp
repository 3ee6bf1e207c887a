/*
 * Sizes the worksheet grid to its widened amount columns and grows the window by the same amount,
 * never shrinking it. It lines up each total box under its column, then anchors the grid and the
 * widgets below it so later resizes keep this layout.
 */
#include "settlement/hoja_medidas.h"

#include <QStringList>
#include <QWidget>

#include "memtable/grid.h"
#include "widgets/anclas.h"

namespace settlement {

void medidasDeHoja(QWidget* ventana, memtable::Grid* grilla, const CajasTotales& cajas,
                   const std::vector<QWidget*>& abajo) {
    grilla->ensancharImportes(camposDeImporte());
    const int crece = std::max(0, grilla->anchoCompleto() - grilla->width());
    grilla->resize(grilla->width() + crece, grilla->height());
    ventana->setMinimumSize(0, 0);
    ventana->resize(ventana->width() + crece, ventana->height());

    std::vector<QWidget*> bajan = abajo;
    for (const auto& [caja, campo] : cajas.bajoColumnas()) {
        const auto [izquierda, ancho] = grilla->columnaEn(campo, ventana);
        caja->setGeometry(izquierda, caja->y(), ancho, caja->height());
        bajan.push_back(caja);
    }
    widgets::anclar(ventana, {grilla}, bajan);
}

}  // namespace settlement
