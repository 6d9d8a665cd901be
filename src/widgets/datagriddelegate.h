#pragma once

#include <QStyledItemDelegate>

class DataGrid;
struct GridCell;

// Draws the cells of a data grid by the rules all list grids share: the selected row in
// SelectGridColor, the others alternating by record number between the window colour
// (odd) and GridColor (even), the window's own text and colour through the grid's cell
// hook, and a frame in SelectGridBorderColor around the selected row while the grid has
// the focus. A cell whose painting fails is painted the ordinary way instead.
class DataGridDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit DataGridDelegate(DataGrid &grid);
    Q_DISABLE_COPY_MOVE(DataGridDelegate)

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    void paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                   const QRect &cell) const;
    void paintFallback(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                       const QRect &cell) const;
    void paintGridLines(QPainter *painter, const QStyleOptionViewItem &option) const;
    void paintSelectionFrame(QPainter *painter, const QRect &cell, bool first, bool last) const;

    DataGrid &m_grid;
};
