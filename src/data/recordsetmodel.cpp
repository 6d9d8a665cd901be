/*
 * Passes the record set's signals on as the model notifications a Qt view needs, and answers the
 * view by reading values from the set itself. The row count is the one piece of row state kept
 * here; after construction it changes between a begin and an end call, so views hear of each
 * change.
 */
#include "recordsetmodel.h"

#include "recordset.h"

RecordSetModel::RecordSetModel(RecordSet &recordSet, QObject *parent)
    : QAbstractTableModel(parent), m_recordSet(recordSet)
{
    m_rows = m_recordSet.recordCount();
    connect(&m_recordSet, &RecordSet::reset, this, &RecordSetModel::resetFromRecordSet);
    connect(&m_recordSet, &RecordSet::rowChanged, this, [this](int row) {
        // Without columns the last index would be column -1, so nothing is sent.
        if (row >= 0 && row < m_rows && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    // The set has to announce an insertion before making it; the count grows between the begin and
    // end calls, so a view that asks during endInsertRows() gets the new number.
    connect(&m_recordSet, &RecordSet::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(&m_recordSet, &RecordSet::rowInserted, this, [this](int) {
        ++m_rows;
        endInsertRows();
    });
    connect(&m_recordSet, &RecordSet::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(&m_recordSet, &RecordSet::rowRemoved, this, [this](int) {
        --m_rows;
        endRemoveRows();
    });
}

void RecordSetModel::resetFromRecordSet()
{
    beginResetModel();
    m_rows = m_recordSet.recordCount();
    endResetModel();
}

void RecordSetModel::setColumns(const QStringList &fields)
{
    // The column count can change here, so views are reset as a whole.
    beginResetModel();
    m_columns.clear();
    for (const QString &f : fields)
        m_columns << f.toUpper();
    m_rows = m_recordSet.recordCount();
    endResetModel();
}

void RecordSetModel::setHeaders(const QStringList &titles)
{
    m_headers = titles;
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

int RecordSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int RecordSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordSetModel::data(const QModelIndex &index, int role) const
{
    // Both counts are checked because they can differ while displays are detached: if the views
    // know 10 rows and the set has shrunk to 7, rows 7 to 9 come back empty.
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size() ||
        index.row() >= m_recordSet.recordCount())
        return {};
    const QString &field = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return m_recordSet.displayText(index.row(), field);
    case RawValueRole:
        return m_recordSet.value(index.row(), field);
    case FieldNameRole:
        return field;
    case RecordNumberRole:
        return index.row() + 1;
    case Qt::TextAlignmentRole:
        if (const FieldDef *f = m_recordSet.field(field))
            return int(f->alignment);
        return {};
    default:
        return {};
    }
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    // A column without a title shows its field name: with two titles for three columns, the third
    // falls back.
    if (role == Qt::DisplayRole)
        return section < m_headers.size() ? m_headers.at(section) : m_columns.at(section);
    if (role == FieldNameRole)
        return m_columns.at(section);
    return {};
}
