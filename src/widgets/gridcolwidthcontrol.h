#pragma once

#include <QString>

class DataGrid;

// Fits one column so that the visible columns fill the grid without a horizontal scroll
// bar: the column named fieldName (the last one, when several are) gets the grid's width
// less the vertical scroll bar's, less every other visible column's width plus gap, less
// gap once more. The column is only ever narrowed, and never to less than one pixel; when
// no column has the name, nothing changes.
void GRID_COLWIDTH_CONTROL(DataGrid &grid, const QString &fieldName, int gap);
