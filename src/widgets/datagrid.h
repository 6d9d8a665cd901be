#pragma once

#include "gridcell.h"
#include "gridcolumn.h"
#include "imemode.h"
#include "recordsetmodel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <functional>
#include <optional>

class DataGridDelegate;
class DataGridHeader;
class QAction;
class QTimer;
struct SettingsCopies;

// The grid of the list windows: one read-only line per record of a record set, whole-row
// selection that follows the record set's current row, columns the user can resize and
// move, a gradient title row and cells painted by the shared rules (DataGridDelegate),
// with a hook through which a window sets its own cell texts and colours. Its column
// layout can be kept in a layout file per window (GridLayoutFile) and one column can be
// fitted to the grid (GRID_COLWIDTH_CONTROL).
//
// Columns have two orders: the logical one, in which they were given and in which the
// model shows them, and the display order left by the user's dragging. Everything public
// that says "position" means the display order.
class DataGrid final : public QTableView
{
    Q_OBJECT

public:
    // Called for every cell before it is drawn; the window changes what it wants of the
    // cell. An exception thrown here makes the grid paint the cell the ordinary way.
    using CellHook = std::function<void(const QModelIndex &index, const QString &fieldName, GridCell &cell)>;

    // The settings copies are read whenever a cell is painted, so that changed colours
    // show at the next repaint.
    explicit DataGrid(const SettingsCopies &settings, QWidget *parent = nullptr);
    ~DataGrid() override;
    Q_DISABLE_COPY_MOVE(DataGrid)

    const SettingsCopies &settings() const { return m_settings; }

    // The record set's rows through its model; the model's columns follow the grid's.
    void setRecordSetModel(RecordSetModel *model);
    RecordSetModel *recordSetModel() const { return m_model; }

    // The window's designed columns; they become the grid's columns, and they decide which
    // fields a layout file may name.
    void setDesignedColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &designedColumns() const { return m_designed; }
    QStringList designedFieldNames() const;

    void setColumns(const QList<GridColumn> &columns);
    // The columns in display order, with their present widths and visibility.
    QList<GridColumn> columns() const;
    int columnCount() const { return int(m_columns.size()); }
    // A column by its logical index (the model's column).
    GridColumn logicalColumn(int logicalIndex) const;
    void resizeColumnAt(int position, int width);
    // Whether the visible columns share out the grid's width in the proportions of their
    // widths (shareGridWidth), so that they fill it at any window size. The columns' widths
    // stay those of the layout; only the title row's sections follow the grid. A column the
    // user drags keeps the width it was given, the others share what is left, and the
    // widths on screen then become the layout's.
    void setFillsWidth(bool fills);
    bool fillsWidth() const { return m_fillsWidth; }
    // Every visible column's left edge and width on screen, in display order, in the
    // viewport's coordinates (what stands under a column follows these).
    struct PlacedColumn
    {
        QString fieldName;
        int left = 0;
        int width = 0;
    };
    QList<PlacedColumn> placedColumns() const;
    void setColumnVisibleAt(int position, bool visible);
    bool isFirstVisibleColumn(int logicalIndex) const;
    bool isLastVisibleColumn(int logicalIndex) const;
    // The field name of the selected column (empty when none).
    QString currentFieldName() const;
    ImeMode currentColumnImeMode() const;

    void setCellHook(CellHook hook);
    const CellHook &cellHook() const { return m_cellHook; }
    // The cell as the grid draws it: the display text in the column's alignment and font,
    // in the given text colour, after the window's hook. Exceptions of the hook pass.
    GridCell cell(const QModelIndex &index, const QColor &textColour) const;

    // Title row.
    DataGridHeader *titleRow() const { return m_header; }
    void setTitleColours(const QColor &from, const QColor &to, const QColor &text);
    // A_GRID_COLOR_CHANGE: the title colours from the settings copies.
    void applyTitleColours();
    // An action named A_GRID_COLOR_CHANGE that runs applyTitleColours(), for the window
    // to keep among its actions.
    QAction *createGridColorChangeAction(QObject *parent);
    void setTitleHeight(int pixels);
    void setTitleFont(const QFont &font);

    // Layout file of a window ("<folder>/<window name>.grd"). loadLayout() replaces the
    // columns by the file's when the file exists and returns whether it did; fields that
    // are not among the designed columns are dropped. A file that cannot be read throws
    // ClockLogError and leaves the columns as they were.
    bool hasLayoutFile(const QString &folder, const QString &windowName) const;
    bool loadLayout(const QString &folder, const QString &windowName);
    // Writes the layout when gridSave is exactly "True"; creates the folder's last level
    // when missing. Every failure is silent: false means nothing was written.
    bool saveLayout(const QString &folder, const QString &windowName, const QString &gridSave) const;
    // Fits the key column with gap 1 (GRID_COLWIDTH_CONTROL) when the window has no layout
    // file, once the grid is shown at its real size: after the window's show has been laid
    // out, not minimised and not a child window kept behind a maximised one. The fit waits
    // for the event loop instead of running it, so nothing (a close, a key) can happen to the
    // window in the middle of it; a fit still due when the grid goes is dropped with it.
    void fitWhenShown(const QString &folder, const QString &windowName, const QString &keyField);
    bool fitDue() const { return m_pendingFit.has_value(); }
    // Whether the grid is on screen at the size it is meant to have.
    bool isShownAtRealSize() const;

signals:
    void titleClicked(int logicalIndex, const QString &fieldName);
    // The columns on screen moved or changed width (placedColumns() tells where they are).
    void columnsPlaced();

protected:
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // The hint of the cell at a point of the viewport; empty when it has none of its own.
    QString cellHintAt(const QPoint &position) const;
    void showStatusHint(const QString &hint);

    void applyColumnsToHeader();
    void followRecordSet();
    void moveRecordSet(const QModelIndex &current);
    void updateRowHeight();
    void rememberWidth(int logicalIndex, int newSize);
    void runDueFit();
    void shareWidth();
    void adoptDraggedWidths();
    // The floor of a column when the width is shared: the designed width of its field.
    int designedWidthOf(const QString &fieldName, int fallback) const;

    struct PendingFit
    {
        QString folder;
        QString windowName;
        QString keyField;
    };

    const SettingsCopies &m_settings;
    DataGridHeader *m_header = nullptr;
    DataGridDelegate *m_delegate = nullptr;
    QPointer<RecordSetModel> m_model;
    QList<GridColumn> m_designed;
    QList<GridColumn> m_columns;
    CellHook m_cellHook;
    QString m_statusHint;
    bool m_following = false;
    bool m_arranging = false;
    std::optional<PendingFit> m_pendingFit;
    QTimer *m_fitTimer = nullptr;
    bool m_fillsWidth = false;
    // The column the user is dragging the border of (logical index), -1 when none.
    int m_dragged = -1;
    QTimer *m_adoptTimer = nullptr;
};
