#include "datagridheader.h"

#include "datagrid.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);

} // namespace

DataGridHeader::DataGridHeader(DataGrid &grid)
    : QHeaderView(Qt::Horizontal, &grid), m_grid(grid), m_from(Qt::white), m_to(kSilver), m_text(Qt::black)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(1);
}

void DataGridHeader::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    QHeaderView::mousePressEvent(event);
}

void DataGridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QHeaderView::mouseReleaseEvent(event);
    emit released();
}

void DataGridHeader::setTitleColours(const QColor &from, const QColor &to, const QColor &text)
{
    m_from = from;
    m_to = to;
    m_text = text;
    viewport()->update();
}

void DataGridHeader::setTitleHeight(int pixels)
{
    m_height = qMax(1, pixels);
    updateGeometry();
}

QString DataGridHeader::captionLines(const QString &title)
{
    const qsizetype split = title.indexOf(QLatin1Char(';'));
    if (split < 0)
        return title;
    return title.left(split) + QLatin1Char('\n') + title.mid(split + 1);
}

QSize DataGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(m_height);
    return size;
}

void DataGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    // A section includes the pixel column and row where grid lines run; the title proper
    // lies inside them, and growing it by one pixel puts the silver frame on those lines.
    const QRect cell = rect.adjusted(0, 0, -1, -1);
    painter->fillRect(cell.adjusted(-1, -1, 1, 1), kSilver);
    if (cell.isValid()) {
        // Stops on the centres of the first and last pixel rows, so that those rows show
        // the two colours themselves.
        QLinearGradient gradient(QPointF(0, cell.top() + 0.5), QPointF(0, cell.bottom() + 0.5));
        gradient.setColorAt(0, m_from);
        gradient.setColorAt(1, m_to);
        if (cell.height() > 1)
            painter->fillRect(cell, gradient);
        else
            painter->fillRect(cell, m_from);

        const GridColumn column = m_grid.logicalColumn(logicalIndex);
        painter->setFont(font());
        painter->setPen(m_text);
        const Qt::Alignment horizontal = column.titleAlignment & Qt::AlignHorizontal_Mask;
        painter->drawText(cell.adjusted(0, 2, 0, 0), int(horizontal | Qt::AlignTop),
                          captionLines(column.title));
    }
    painter->restore();
}
