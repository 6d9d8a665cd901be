#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class RecordSet;

// Shows a record set in a view: one row per record, one column per listed field. The model
// keeps its own row count so that views stay consistent while the record set is detached
// from its displays; it catches up when the set is re-attached.
class RecordSetModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        RawValueRole = Qt::UserRole, // the field's value as stored
        FieldNameRole,               // the column's field name
        RecordNumberRole,            // 1-based record number
    };

    explicit RecordSetModel(RecordSet &recordSet, QObject *parent = nullptr);

    void setColumns(const QStringList &fields);
    const QStringList &columns() const { return m_columns; }
    void setHeaders(const QStringList &titles);
    RecordSet &recordSet() const { return m_recordSet; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void resetFromRecordSet();

    RecordSet &m_recordSet;
    QStringList m_columns;
    QStringList m_headers;
    int m_rows = 0;
};
