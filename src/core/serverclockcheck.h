#pragma once

#include <QDateTime>
#include <QString>

// The database server's clock against this PC's. Firebird's CURRENT_TIMESTAMP is the server
// process's local time, so a server left in another time zone (a Debian server stays on UTC
// unless told otherwise) shifts every punch taken from it by whole hours, silently. The
// program compares the two clocks whenever it connects and warns when they differ.
namespace ServerClockCheck {

// Clocks this far apart or more are worth a warning.
inline constexpr qint64 ToleranceSeconds = 15 * 60;

// Empty when the clocks agree within the tolerance; otherwise the warning, naming both times
// ("yyyy/mm/dd hh:mm") and the likely cause: a difference of whole hours is the server's time
// zone, and the text says how to set it to `zoneId`, the PC's own.
QString warning(const QDateTime &server, const QDateTime &pc, const QString &zoneId);

// The time zone a server should have to agree with this PC: the PC's own zone name, or
// "Asia/Tokyo" when the system names none.
QString pcZoneId();

} // namespace ServerClockCheck
