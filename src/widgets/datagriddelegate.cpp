#include "datagriddelegate.h"

#include "colours.h"
#include "datagrid.h"
#include "gridcell.h"
#include "recordsetmodel.h"
#include "settingscopies.h"

#include <QApplication>
#include <QPainter>

#include <exception>

namespace {

// Restores the painter however the painting of a cell ends.
class PainterState final
{
public:
    explicit PainterState(QPainter *painter) : m_painter(painter) { m_painter->save(); }
    ~PainterState() { m_painter->restore(); }
    PainterState(const PainterState &) = delete;
    PainterState &operator=(const PainterState &) = delete;

private:
    QPainter *m_painter;
};

// Text stays clear of the grid lines by this much on either side.
constexpr int kTextMargin = 2;

} // namespace

DataGridDelegate::DataGridDelegate(DataGrid &grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

void DataGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // The grid draws no grid lines of its own: each section carries its line in its last
    // pixel column and row, and the cell proper lies inside them.
    const QRect cell = option.rect.adjusted(0, 0, -1, -1);
    paintGridLines(painter, option);
    if (!cell.isValid())
        return;
    try {
        PainterState state(painter);
        paintCell(painter, option, index, cell);
    } catch (const std::exception &) {
        PainterState state(painter);
        paintFallback(painter, option, index, cell);
    }
}

void DataGridDelegate::paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index, const QRect &cell) const
{
    const SettingsCopies &settings = m_grid.settings();
    const bool selected = m_grid.currentIndex().isValid() && index.row() == m_grid.currentIndex().row();

    QColor background;
    if (selected) {
        background = Colours::fromBgr(settings.SelectGridColor);
    } else {
        const QVariant number = index.data(RecordSetModel::RecordNumberRole);
        const int recordNumber = number.isValid() ? number.toInt() : index.row() + 1;
        // -1 (no current record) falls on the odd side as well.
        background = recordNumber % 2 == 0 ? Colours::fromBgr(settings.GridColor)
                                           : option.palette.color(QPalette::Active, QPalette::Base);
    }
    const GridCell text = m_grid.cell(index, option.palette.color(QPalette::Active, QPalette::Text));
    painter->fillRect(cell, text.background.isValid() ? text.background : background);

    painter->setClipRect(cell, Qt::IntersectClip);
    painter->setFont(text.font);
    painter->setPen(text.textColour);
    painter->drawText(cell.adjusted(kTextMargin, 0, -kTextMargin, 0),
                      int((text.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), text.text);
    painter->setClipping(false);

    if (selected && m_grid.hasFocus())
        paintSelectionFrame(painter, cell, m_grid.isFirstVisibleColumn(index.column()),
                            m_grid.isLastVisibleColumn(index.column()));
}

void DataGridDelegate::paintFallback(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index, const QRect &cell) const
{
    QStyleOptionViewItem fallback(option);
    fallback.rect = cell;
    // Whatever the failed painting left in the cell goes.
    painter->fillRect(cell, option.palette.color(QPalette::Active, QPalette::Base));
    try {
        QStyledItemDelegate::paint(painter, fallback, index);
    } catch (const std::exception &) {
        // Not even the value can be read: the cell stays blank.
    }
}

void DataGridDelegate::paintGridLines(QPainter *painter, const QStyleOptionViewItem &option) const
{
    const QRect &section = option.rect;
    const QWidget *widget = option.widget ? option.widget : &m_grid;
    const QColor line =
        QColor::fromRgba(QRgb(widget->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, widget)));
    painter->fillRect(QRect(section.right(), section.top(), 1, section.height()), line);
    painter->fillRect(QRect(section.left(), section.bottom(), section.width(), 1), line);
}

void DataGridDelegate::paintSelectionFrame(QPainter *painter, const QRect &cell, bool first, bool last) const
{
    const QColor frame = Colours::fromBgr(m_grid.settings().SelectGridBorderColor);
    // Edges with right and bottom exclusive, end points excluded: L, T, R, B below are the
    // cell's left, top, right and bottom in that sense.
    const int L = cell.left();
    const int T = cell.top();
    const int R = cell.right() + 1;
    const int B = cell.bottom() + 1;
    const auto horizontal = [&](int from, int to, int y) {
        painter->fillRect(QRect(from, y, to - from, 1), frame);
    };
    const auto vertical = [&](int x, int from, int to) {
        painter->fillRect(QRect(x, from, 1, to - from), frame);
    };

    if (first) {
        vertical(L, T, B - 1);
        horizontal(L, R, T);
        horizontal(L, R, B - 1);
    } else {
        horizontal(L - 1, R, T);
        horizontal(L - 1, R, B - 1);
    }
    if (last) {
        vertical(R - 1, T, B - 1);
    } else {
        // The next column's edges begin on this section's grid line. Painting those two
        // pixels here as well keeps the frame whole when only this cell is repainted.
        horizontal(R, R + 1, T);
        horizontal(R, R + 1, B - 1);
    }
}
