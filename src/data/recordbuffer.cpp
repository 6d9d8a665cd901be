/*
 * Reads and writes a row's values by field name, ignoring case; an unknown name throws instead of
 * passing for null.
 */
#include "recordbuffer.h"

#include "clocklogerror.h"

QVariant RecordBuffer::value(const QString &field) const
{
    const int index = m_index.value(field.toUpper(), -1);
    if (index < 0)
        throw ClockLogError(QStringLiteral("フィールド '%1' が見つかりません。").arg(field));
    return m_values.at(index);
}

void RecordBuffer::setValue(const QString &field, const QVariant &value)
{
    const int index = m_index.value(field.toUpper(), -1);
    if (index < 0)
        throw ClockLogError(QStringLiteral("フィールド '%1' が見つかりません。").arg(field));
    m_values[index] = value;
}

bool RecordBuffer::isNull(const QString &field) const
{
    // Goes through value(), so a misspelt field throws here as well.
    const QVariant v = value(field);
    return !v.isValid() || v.isNull();
}
