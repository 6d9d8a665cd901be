#include "gridfooter.h"

#include "datagrid.h"

#include <QEvent>

GridFooter::GridFooter(DataGrid &grid, QWidget *parent) : QWidget(parent), m_grid(grid)
{
    connect(&grid, &DataGrid::columnsPlaced, this, &GridFooter::placeCells);
    // The grid's own moves inside the window (a tool bar appearing above it) move its columns.
    grid.installEventFilter(this);
}

void GridFooter::addCell(QWidget *cell, const QStringList &fieldNames)
{
    cell->setParent(this);
    m_cells << Cell{cell, fieldNames};
    updateGeometry();
    placeCells();
}

QSize GridFooter::sizeHint() const
{
    int height = 0;
    for (const Cell &cell : m_cells) {
        if (cell.widget)
            height = qMax(height, cell.widget->sizeHint().height());
    }
    return {0, height};
}

QSize GridFooter::minimumSizeHint() const
{
    return sizeHint();
}

QRect GridFooter::cellRect(const QWidget *cell) const
{
    return cell != nullptr && cell->isVisibleTo(this) ? cell->geometry() : QRect();
}

void GridFooter::placeCells()
{
    const QList<DataGrid::PlacedColumn> placed = m_grid.placedColumns();
    // The grid's viewport and this strip share the window; their offset says where a
    // column's edge falls here.
    const QPoint origin = mapFromGlobal(m_grid.viewport()->mapToGlobal(QPoint(0, 0)));
    const int viewportRight = origin.x() + m_grid.viewport()->width();
    const int height = this->height();
    for (const Cell &cell : m_cells) {
        if (!cell.widget)
            continue;
        int left = 0;
        int right = -1;
        bool any = false;
        for (const DataGrid::PlacedColumn &column : placed) {
            if (!cell.fieldNames.contains(column.fieldName))
                continue;
            const int columnLeft = origin.x() + column.left;
            const int columnRight = columnLeft + column.width;
            left = any ? qMin(left, columnLeft) : columnLeft;
            right = any ? qMax(right, columnRight) : columnRight;
            any = true;
        }
        if (!any || right <= origin.x() || left >= viewportRight) {
            cell.widget->hide();
            continue;
        }
        const int wanted = cell.widget->sizeHint().width();
        if (right - left < wanted)
            left = right - wanted;
        cell.widget->setGeometry(left, 0, right - left, height);
        cell.widget->show();
    }
}

bool GridFooter::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        placeCells();
    return handled;
}

bool GridFooter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_grid && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeCells();
    return QWidget::eventFilter(watched, event);
}

void GridFooter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCells();
}

void GridFooter::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeCells();
}
