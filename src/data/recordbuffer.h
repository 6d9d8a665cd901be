#pragma once

#include <QHash>
#include <QVariant>
#include <QVector>

// The values of one row as a calculation handler sees them.
class RecordBuffer final
{
public:
    RecordBuffer(const QHash<QString, int> &index, QVector<QVariant> &values)
        : m_index(index), m_values(values)
    {}

    QVariant value(const QString &field) const;
    void setValue(const QString &field, const QVariant &value);
    bool isNull(const QString &field) const;

private:
    const QHash<QString, int> &m_index;
    QVector<QVariant> &m_values;
};
