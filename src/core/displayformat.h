#pragma once

#include <QString>
#include <QVariant>

// Display forms of record set fields: "m/d", "h:mm", "yyyy/mm/dd" for date-times; "0.00 h",
// ",0.00", "0.####" and "00" for numbers. A null value shows as empty text.
namespace DisplayFormat {

QString apply(const QVariant &value, const QString &format);

// The value as plain text: texts unchanged, numbers shortest, date-times "yyyy/mm/dd hh:mm:ss"
// ("yyyy/mm/dd" at midnight).
QString plainText(const QVariant &value);

} // namespace DisplayFormat
