#pragma once
#include <vector>

class QWidget;

namespace widgets {

// A window laid out by positions that the user may enlarge or maximise. Its size when this is
// called is the size it opens at and its smallest; as it grows, each of `crecen` grows by as
// much in width and height (a grid), and each of `bajan` moves down with the bottom edge (the
// boxes and buttons under the grid).
void anclar(QWidget* ventana, const std::vector<QWidget*>& crecen, const std::vector<QWidget*>& bajan);

}  // namespace widgets
