#pragma once

#include <QColor>
#include <QHeaderView>

class DataGrid;

// The title row of a data grid: each title framed in silver on a vertical gradient, its
// caption two pixels below the top edge, a ";" in a caption starting a second line.
class DataGridHeader final : public QHeaderView
{
    Q_OBJECT

public:
    explicit DataGridHeader(DataGrid &grid);
    Q_DISABLE_COPY_MOVE(DataGridHeader)

    void setTitleColours(const QColor &from, const QColor &to, const QColor &text);
    QColor titleFromColour() const { return m_from; }
    QColor titleToColour() const { return m_to; }
    QColor titleTextColour() const { return m_text; }

    void setTitleHeight(int pixels);
    int titleHeight() const { return m_height; }

    // The caption as drawn: the text before the first ";", a line break, the rest.
    static QString captionLines(const QString &title);

    QSize sizeHint() const override;
    // A mouse button is down on the title row (a border may be being dragged).
    bool isPressed() const { return m_pressed; }

signals:
    // The mouse let go of the title row: a drag of a title border has ended.
    void released();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    DataGrid &m_grid;
    QColor m_from;
    QColor m_to;
    QColor m_text;
    int m_height = 18;
    bool m_pressed = false;
};
