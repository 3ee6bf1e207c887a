#pragma once
#include <vector>

#include "memtable/memtable.h"
#include "settlement/retenciones.h"

class QWidget;
namespace memtable {
class NumberEdit;
}

// The settlement lines as the worksheet and the detail window hold them.
namespace settlement {

// Field positions of Rxliq, in the table's order.
namespace rxliq {
enum Campo { cuil, nombre, sueldo, cta_sind, cont_sol, servicios, afiliado, ajustes, total };
}

std::vector<memtable::FieldDef> camposRxliq();

// The five read-only boxes under the lines' grid, each under the column it adds up and named
// after it for screen readers (they have no label of their own).
struct CajasTotales {
    memtable::NumberEdit* cuotaSindical;          // FloatEdit1
    memtable::NumberEdit* contribucionSolidaria;  // FloatEdit2
    memtable::NumberEdit* servicios;              // FloatEdit3
    memtable::NumberEdit* ajustes;                // FloatEdit5
    memtable::NumberEdit* total;                  // FloatEdit4

    void mostrar(const Totales& t) const;
};

// Left edge and width of each box, in the order of CajasTotales.
struct UbicacionCaja {
    int izquierda;
    int ancho;
};
CajasTotales crearCajasTotales(QWidget* parent, const UbicacionCaja (&ubicaciones)[5]);

}  // namespace settlement
