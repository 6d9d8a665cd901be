#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// One card line of the monthly card sheet as the spreadsheet output needs it. Date-times are
// wall-clock values (held as Qt::UTC, see DateTimes); durations are hours.
struct ClockLogSheetCard
{
    QDate date;
    QString weekday;
    std::optional<QDateTime> in;
    std::optional<QDateTime> out;
    std::optional<double> breakHours;
    std::optional<double> actualHours;
    QString remark;
};
