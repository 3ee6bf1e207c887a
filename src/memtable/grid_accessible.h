#pragma once
#include <QModelIndex>

namespace memtable {

// Makes every Grid tell assistive technology its columns as the screen shows them (moved and
// hidden fields of the table left out) and lets a check cell be toggled by its "Toggle"
// action. Installed once, by the first Grid built.
void installGridAccessibility();

class Grid;
// The number assistive technology knows the cell at `index` by (its place among the cells
// shown); -1 when it is not shown.
int accessibleChildOf(Grid* grid, const QModelIndex& index);

}  // namespace memtable
