#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class DataGrid;

// A strip below a data grid whose cells stand under the grid's columns: each cell spans
// the columns it belongs to, follows them when they are shared out anew, dragged, moved or
// scrolled, and is hidden while none of them shows. A cell wider than its columns keeps its
// own width and stays flush with their right edge, as figures stand in the cells above.
class GridFooter final : public QWidget
{
    Q_OBJECT

public:
    GridFooter(DataGrid &grid, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(GridFooter)

    // The cell becomes the footer's child and stands under the columns of these fields.
    void addCell(QWidget *cell, const QStringList &fieldNames);
    // Where a cell stands now, in the footer's coordinates (empty when it is hidden).
    QRect cellRect(const QWidget *cell) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void placeCells();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    struct Cell
    {
        QPointer<QWidget> widget;
        QStringList fieldNames;
    };

    DataGrid &m_grid;
    QList<Cell> m_cells;
};
