#include "gridcolwidthcontrol.h"

#include "datagrid.h"

#include <QStyle>

void GRID_COLWIDTH_CONTROL(DataGrid &grid, const QString &fieldName, int gap)
{
    // The scroll bar counts whether it shows or not, so the fit holds when rows are added.
    const int scrollBar = grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    const QList<GridColumn> columns = grid.columns();
    int target = -1;
    int others = 0;
    for (int position = 0; position < columns.size(); ++position) {
        const GridColumn &column = columns.at(position);
        if (column.fieldName == fieldName)
            target = position;
        else if (column.visible)
            others += column.width + gap;
    }
    if (target < 0)
        return;
    const int available = grid.width() - scrollBar - others - gap;
    if (available > 0 && available < columns.at(target).width)
        grid.resizeColumnAt(target, available);
}
