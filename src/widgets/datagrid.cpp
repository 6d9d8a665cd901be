#include "datagrid.h"

#include "clocklogerror.h"
#include "colours.h"
#include "datagriddelegate.h"
#include "datagridheader.h"
#include "gridcolwidthcontrol.h"
#include "gridlayoutfile.h"
#include "gridwidthshare.h"
#include "japanesefont.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "settingscopies.h"
#include "settingsdefaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QThread>
#include <QTimer>
#include <QToolTip>

#include <exception>

namespace {

// Rows leave this much room around the text of the grid's font.
constexpr int kRowPadding = 4;

} // namespace

DataGrid::DataGrid(const SettingsCopies &settings, QWidget *parent) : QTableView(parent), m_settings(settings)
{
    m_header = new DataGridHeader(*this);
    setHorizontalHeader(m_header);
    m_header->setFont(JapaneseFont::gothic(12));
    m_delegate = new DataGridDelegate(*this);
    setItemDelegate(m_delegate);

    // The delegate draws the grid lines, so that the selection frame can lie on them.
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    updateRowHeight();
    // Cells with a hint of their own show it in the status bar as the mouse passes.
    setMouseTracking(true);

    // The grid owns the timer, so a fit still due when the grid goes goes with it.
    m_fitTimer = new QTimer(this);
    m_fitTimer->setSingleShot(true);
    m_fitTimer->setInterval(0);
    connect(m_fitTimer, &QTimer::timeout, this, &DataGrid::runDueFit);
    // A drag of a title border ends with the mouse let go; a resize made otherwise (a
    // double-click on the border) is taken over once it is done.
    m_adoptTimer = new QTimer(this);
    m_adoptTimer->setSingleShot(true);
    m_adoptTimer->setInterval(0);
    connect(m_adoptTimer, &QTimer::timeout, this, &DataGrid::adoptDraggedWidths);

    // The grid's own colours until the window applies the settings.
    setTitleColours(Colours::fromBgr(SettingsDefaults::TitleFromColor),
                    Colours::fromBgr(SettingsDefaults::TitleColor),
                    Colours::fromBgr(SettingsDefaults::TitleFontColor));

    connect(m_header, &QHeaderView::sectionResized, this,
            [this](int logicalIndex, int, int newSize) { rememberWidth(logicalIndex, newSize); });
    connect(m_header, &DataGridHeader::released, this, &DataGrid::adoptDraggedWidths);
    connect(m_header, &QHeaderView::sectionResized, this, &DataGrid::columnsPlaced);
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        shareWidth();
        emit columnsPlaced();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::columnsPlaced);
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int logicalIndex) {
        if (logicalIndex >= 0 && logicalIndex < m_columns.size())
            emit titleClicked(logicalIndex, m_columns.at(logicalIndex).fieldName);
    });
}

DataGrid::~DataGrid() = default;

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // A fit that is due waits until the size has settled: every resize puts it back.
    if (m_pendingFit)
        m_fitTimer->start();
    // The current row is where the user works: a grid that grows or shrinks (the window laid
    // out after the sheet opened, the user resizing it) keeps it wholly in sight.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void DataGrid::setRecordSetModel(RecordSetModel *model)
{
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
        disconnect(&m_model->recordSet(), nullptr, this, nullptr);
    }
    m_model = model;
    setModel(model);
    if (!model)
        return;
    setColumns(m_columns);
    connect(&model->recordSet(), &RecordSet::currentChanged, this, [this] { followRecordSet(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { followRecordSet(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { followRecordSet(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { followRecordSet(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { moveRecordSet(current); });
    followRecordSet();
}

void DataGrid::setDesignedColumns(const QList<GridColumn> &columns)
{
    m_designed = columns;
    setColumns(columns);
}

QStringList DataGrid::designedFieldNames() const
{
    QStringList names;
    for (const GridColumn &column : m_designed)
        names << column.fieldName;
    return names;
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_columns = columns;
    if (m_model) {
        QStringList fields;
        QStringList titles;
        for (const GridColumn &column : m_columns) {
            fields << column.fieldName;
            titles << column.title;
        }
        m_arranging = true;
        m_model->setColumns(fields);
        m_model->setHeaders(titles);
        m_arranging = false;
    }
    applyColumnsToHeader();
    followRecordSet();
}

void DataGrid::applyColumnsToHeader()
{
    if (m_header->count() != m_columns.size())
        return;
    m_arranging = true;
    // The header keeps the sections' order, sizes and hiding across a change of the
    // model's columns; the new columns start from their own order and sizes.
    for (int logical = 0; logical < m_columns.size(); ++logical) {
        const int visual = m_header->visualIndex(logical);
        if (visual != logical)
            m_header->moveSection(visual, logical);
        const GridColumn &column = m_columns.at(logical);
        m_header->setSectionHidden(logical, false);
        m_header->resizeSection(logical, column.width);
        m_header->setSectionHidden(logical, !column.visible);
    }
    m_arranging = false;
    shareWidth();
    viewport()->update();
}

void DataGrid::rememberWidth(int logicalIndex, int newSize)
{
    // Hiding a section reports a size of 0; the column keeps the width it had.
    if (m_arranging || logicalIndex < 0 || logicalIndex >= m_columns.size() || newSize <= 0 ||
        m_header->isSectionHidden(logicalIndex))
        return;
    m_columns[logicalIndex].width = newSize;
    if (m_fillsWidth && isShownAtRealSize()) {
        m_dragged = logicalIndex;
        m_adoptTimer->start();
    }
}

void DataGrid::setFillsWidth(bool fills)
{
    if (m_fillsWidth == fills)
        return;
    m_fillsWidth = fills;
    if (fills) {
        shareWidth();
    } else {
        applyColumnsToHeader();
    }
}

int DataGrid::designedWidthOf(const QString &fieldName, int fallback) const
{
    for (const GridColumn &column : m_designed) {
        if (column.fieldName == fieldName)
            return column.width;
    }
    return fallback;
}

void DataGrid::shareWidth()
{
    if (!m_fillsWidth || m_dragged >= 0 || m_header->count() != m_columns.size() || !isShownAtRealSize())
        return;
    QList<int> logicals;
    QList<int> widths;
    QList<int> floors;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (!m_columns.at(logical).visible)
            continue;
        logicals << logical;
        widths << m_columns.at(logical).width;
        floors << designedWidthOf(m_columns.at(logical).fieldName, m_columns.at(logical).width);
    }
    const QList<int> shared = shareGridWidth(widths, floors, viewport()->width());
    m_arranging = true;
    for (qsizetype i = 0; i < logicals.size(); ++i) {
        if (m_header->sectionSize(logicals.at(i)) != shared.at(i))
            m_header->resizeSection(logicals.at(i), shared.at(i));
    }
    m_arranging = false;
    emit columnsPlaced();
}

void DataGrid::adoptDraggedWidths()
{
    // Still dragging: the release comes back here.
    if (m_dragged < 0 || m_header->isPressed())
        return;
    const int dragged = std::exchange(m_dragged, -1);
    if (m_header->count() != m_columns.size() || m_header->isSectionHidden(dragged)) {
        shareWidth();
        return;
    }
    // The dragged column keeps the width the user gave it; the others share what is left
    // in the proportions they had on screen, and the screen's widths become the layout.
    const int kept = m_header->sectionSize(dragged);
    QList<int> logicals;
    QList<int> widths;
    QList<int> floors;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (logical == dragged || !m_columns.at(logical).visible)
            continue;
        logicals << logical;
        widths << m_header->sectionSize(logical);
        floors << qMin(m_header->sectionSize(logical),
                       designedWidthOf(m_columns.at(logical).fieldName, m_columns.at(logical).width));
    }
    const QList<int> shared = shareGridWidth(widths, floors, viewport()->width() - kept);
    m_columns[dragged].width = kept;
    for (qsizetype i = 0; i < logicals.size(); ++i)
        m_columns[logicals.at(i)].width = shared.at(i);
    shareWidth();
}

QList<DataGrid::PlacedColumn> DataGrid::placedColumns() const
{
    QList<PlacedColumn> placed;
    if (m_header->count() != m_columns.size())
        return placed;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (m_header->isSectionHidden(logical))
            continue;
        placed << PlacedColumn{m_columns.at(logical).fieldName, m_header->sectionViewportPosition(logical),
                               m_header->sectionSize(logical)};
    }
    return placed;
}

QList<GridColumn> DataGrid::columns() const
{
    if (m_header->count() != m_columns.size())
        return m_columns;
    QList<GridColumn> ordered;
    ordered.reserve(m_columns.size());
    for (int visual = 0; visual < m_header->count(); ++visual)
        ordered << m_columns.at(m_header->logicalIndex(visual));
    return ordered;
}

GridColumn DataGrid::logicalColumn(int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= m_columns.size())
        return {};
    return m_columns.at(logicalIndex);
}

void DataGrid::resizeColumnAt(int position, int width)
{
    if (position < 0 || position >= m_columns.size())
        return;
    const bool inHeader = m_header->count() == m_columns.size();
    const int logical = inHeader ? m_header->logicalIndex(position) : position;
    m_columns[logical].width = width;
    if (inHeader && m_columns.at(logical).visible) {
        m_arranging = true;
        m_header->resizeSection(logical, width);
        m_arranging = false;
        shareWidth();
    }
}

void DataGrid::setColumnVisibleAt(int position, bool visible)
{
    if (position < 0 || position >= m_columns.size())
        return;
    const bool inHeader = m_header->count() == m_columns.size();
    const int logical = inHeader ? m_header->logicalIndex(position) : position;
    m_columns[logical].visible = visible;
    if (inHeader) {
        m_arranging = true;
        m_header->setSectionHidden(logical, !visible);
        if (visible)
            m_header->resizeSection(logical, m_columns.at(logical).width);
        m_arranging = false;
        shareWidth();
    }
}

bool DataGrid::isFirstVisibleColumn(int logicalIndex) const
{
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (!m_header->isSectionHidden(logical))
            return logical == logicalIndex;
    }
    return false;
}

bool DataGrid::isLastVisibleColumn(int logicalIndex) const
{
    for (int visual = m_header->count() - 1; visual >= 0; --visual) {
        const int logical = m_header->logicalIndex(visual);
        if (!m_header->isSectionHidden(logical))
            return logical == logicalIndex;
    }
    return false;
}

QString DataGrid::currentFieldName() const
{
    return logicalColumn(currentIndex().column()).fieldName;
}

ImeMode DataGrid::currentColumnImeMode() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.column() >= m_columns.size())
        return ImeMode::DontCare;
    return m_columns.at(current.column()).imeMode;
}

void DataGrid::setCellHook(CellHook hook)
{
    m_cellHook = std::move(hook);
    viewport()->update();
}

void DataGrid::setTitleColours(const QColor &from, const QColor &to, const QColor &text)
{
    m_header->setTitleColours(from, to, text);
}

void DataGrid::applyTitleColours()
{
    setTitleColours(Colours::fromBgr(m_settings.TitleFromColor), Colours::fromBgr(m_settings.TitleColor),
                    Colours::fromBgr(m_settings.TitleFontColor));
}

QAction *DataGrid::createGridColorChangeAction(QObject *parent)
{
    auto *action = new QAction(QStringLiteral("A_GRID_COLOR_CHANGE"), parent);
    action->setObjectName(QStringLiteral("A_GRID_COLOR_CHANGE"));
    connect(action, &QAction::triggered, this, &DataGrid::applyTitleColours);
    return action;
}

void DataGrid::setTitleHeight(int pixels)
{
    m_header->setTitleHeight(pixels);
    updateGeometries();
}

void DataGrid::setTitleFont(const QFont &font)
{
    m_header->setFont(font);
    m_header->viewport()->update();
}

bool DataGrid::hasLayoutFile(const QString &folder, const QString &windowName) const
{
    return !folder.isEmpty() && QFileInfo::exists(GridLayoutFile::filePath(folder, windowName));
}

bool DataGrid::loadLayout(const QString &folder, const QString &windowName)
{
    if (!hasLayoutFile(folder, windowName))
        return false;
    const QList<GridColumn> kept = GridLayoutFile::keepKnown(
        GridLayoutFile::read(GridLayoutFile::filePath(folder, windowName)), m_designed);
    // A file naming none of the window's fields would leave a grid without columns.
    if (kept.isEmpty())
        return false;
    setColumns(kept);
    return true;
}

bool DataGrid::saveLayout(const QString &folder, const QString &windowName, const QString &gridSave) const
{
    if (!SettingsCopies::isSet(gridSave))
        return false;
    return GridLayoutFile::write(folder, windowName, columns());
}

void DataGrid::fitWhenShown(const QString &folder, const QString &windowName, const QString &keyField)
{
    m_pendingFit = PendingFit{folder, windowName, keyField};
    m_fitTimer->start();
}

bool DataGrid::isShownAtRealSize() const
{
    if (!isVisible() || width() <= 0 || window()->isMinimized())
        return false;
    for (const QWidget *ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        const auto *subWindow = qobject_cast<const QMdiSubWindow *>(ancestor);
        if (subWindow == nullptr)
            continue;
        if (subWindow->isMinimized())
            return false;
        // A child window that another maximised child covers keeps the size it had as a
        // normal window, which is not the size anybody sees it at.
        if (const QMdiArea *area = subWindow->mdiArea()) {
            for (const QMdiSubWindow *other : area->subWindowList()) {
                if (other != subWindow && other->isVisible() && other->isMaximized())
                    return false;
            }
        }
        break;
    }
    return true;
}

void DataGrid::runDueFit()
{
    // Stays due until the grid is shown at its real size; the next show or resize asks again.
    if (!m_pendingFit || !isShownAtRealSize())
        return;
    const PendingFit fit = *std::exchange(m_pendingFit, std::nullopt);
    if (!hasLayoutFile(fit.folder, fit.windowName))
        GRID_COLWIDTH_CONTROL(*this, fit.keyField, 1);
}

void DataGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    if (m_pendingFit)
        m_fitTimer->start();
    shareWidth();
}

GridCell DataGrid::cell(const QModelIndex &index, const QColor &textColour) const
{
    const GridColumn column = logicalColumn(index.column());
    GridCell cell{index.data(Qt::DisplayRole).toString(), textColour, column.alignment, column.font, {}, {}};
    if (m_cellHook)
        m_cellHook(index, column.fieldName, cell);
    return cell;
}

QString DataGrid::cellHintAt(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return {};
    try {
        return cell(index, {}).hint;
    } catch (const std::exception &) {
        // A cell that cannot be read is painted the ordinary way and has no hint of its own.
        return {};
    }
}

void DataGrid::showStatusHint(const QString &hint)
{
    if (hint == m_statusHint)
        return;
    m_statusHint = hint;
    // Back on an ordinary cell the grid's own hint returns, as the mouse brought it.
    QStatusTipEvent tip(hint.isEmpty() ? statusTip() : hint);
    QCoreApplication::sendEvent(this, &tip);
}

bool DataGrid::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString hint = cellHintAt(help->pos());
        if (!hint.isEmpty()) {
            QToolTip::showText(help->globalPos(), hint, viewport(), visualRect(indexAt(help->pos())));
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        showStatusHint(cellHintAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
        break;
    case QEvent::Leave:
        m_statusHint.clear();
        break;
    case QEvent::Resize: {
        // The room changes with the grid and with its vertical scroll bar coming and going.
        const bool handled = QTableView::viewportEvent(event);
        shareWidth();
        return handled;
    }
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}

void DataGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
}

void DataGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // The selection frame is drawn only while the grid has the focus.
    viewport()->update();
}

void DataGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void DataGrid::updateRowHeight()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
}

void DataGrid::followRecordSet()
{
    if (!m_model || m_following || !selectionModel())
        return;
    const RecordSet &recordSet = m_model->recordSet();
    const int row = recordSet.isOpen() ? recordSet.currentRow() : -1;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    m_following = true;
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        selectionModel()->clear();
    } else {
        int column = current.isValid() ? current.column() : 0;
        for (int visual = 0; !current.isValid() && visual < m_header->count(); ++visual) {
            if (!m_header->isSectionHidden(m_header->logicalIndex(visual))) {
                column = m_header->logicalIndex(visual);
                break;
            }
        }
        setCurrentIndex(m_model->index(row, column));
    }
    m_following = false;
    viewport()->update();
}

void DataGrid::moveRecordSet(const QModelIndex &current)
{
    viewport()->update();
    if (!m_model || m_following || !current.isValid())
        return;
    RecordSet &recordSet = m_model->recordSet();
    if (!recordSet.isOpen() || current.row() == recordSet.currentRow())
        return;
    try {
        if (recordSet.moveTo(current.row()))
            return;
    } catch (const ClockLogError &) {
        // The record set refused to leave its row (an edit that cannot be posted): the
        // grid goes back to the row the record set is on.
    }
    followRecordSet();
}
