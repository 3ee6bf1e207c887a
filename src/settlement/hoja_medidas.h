#pragma once
#include <vector>

#include "settlement/rxliq.h"

class QWidget;
namespace memtable {
class Grid;
}

namespace settlement {

// The lines' grid of the worksheet and of the detail, made for real amounts: the amount
// columns hold 999.999.999,99 whole, the grid is as wide as its columns, the window grows by
// what the grid grew, and the total boxes stand under their columns, as wide as them. Then the
// window may be enlarged or maximised from that size on: the grid grows with it, the boxes and
// `abajo` (the buttons under the grid) keep their distance to the bottom edge.
void medidasDeHoja(QWidget* ventana, memtable::Grid* grilla, const CajasTotales& cajas,
                   const std::vector<QWidget*>& abajo);

}  // namespace settlement
