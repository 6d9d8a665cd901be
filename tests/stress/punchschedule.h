#pragma once

#include "datetimes.h"

#include <QDateTime>
#include <QString>

// The punch times of the concurrent punch runs: every employee arrives and leaves at a time
// of its own, so a punch stored on the wrong card or twice shows in the stored times.
namespace PunchSchedule {

inline QString code(int employee)
{
    return QStringLiteral("%1").arg(employee, 4, 10, QLatin1Char('0'));
}

inline QDateTime arrival(const QDate &day, int employee)
{
    return DateTimes::make(day, QTime(7, 0)).addSecs(qint64((employee * 7) % 180) * 60 + employee % 60);
}

inline QDateTime leaving(const QDate &day, int employee)
{
    return DateTimes::make(day, QTime(16, 0))
        .addSecs(qint64((employee * 11) % 240) * 60 + (employee * 13) % 60);
}

} // namespace PunchSchedule
