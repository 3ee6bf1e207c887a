#pragma once
#include <vector>

#include "memtable/memtable.h"

// The settlement lines as the worksheet and the detail window hold them.
namespace settlement {

// Field positions of Rxliq, in the table's order.
namespace rxliq {
enum Campo { cuil, nombre, sueldo, cta_sind, cont_sol, servicios, afiliado, ajustes, total };
}

std::vector<memtable::FieldDef> camposRxliq();

}  // namespace settlement
