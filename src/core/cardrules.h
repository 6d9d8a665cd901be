#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// The rules that turn a card's punched times into durations and durations into text.
// Durations are hours held as doubles; several rules go through a four-decimal fixed point
// first so that the floating error of a subtraction (17:00 - 8:00) never shows up as a
// minute, and so that every screen, file and dialog writes the same value the same way.
namespace CardRules {

// Display mode of the company record that writes durations as hours and minutes; any
// other value means decimal hours.
inline constexpr int SexagesimalMode = 60;

// A duration split into whole hours and minutes. For durationParts() both parts are
// absolute and `negative` carries the sign; for splitHoursMinutes() they are the raw
// signed fields and `negative` merely says whether the value was below zero.
struct HoursMinutes
{
    qint64 hours = 0;
    qint64 minutes = 0;
    bool negative = false;

    friend bool operator==(const HoursMinutes &, const HoursMinutes &) = default;
};

// Count of ten-thousandths of an hour, rounded to the nearest, ties to even. The tie is
// decided on the exact binary value the double holds (1/32 h = 0.03125 is a true tie and
// gives 312; 0.00005 is stored slightly above the half and gives 1), never on a product
// that was itself rounded. NaN gives 0; values beyond the range clamp to it.
qint64 toFixed(double hours);
// A missing duration counts as zero.
qint64 toFixed(std::optional<double> hours);
double fromFixed(qint64 fixed);
// The double nearest to the value rounded to four decimals.
double round4(double hours);

// Nearest integer, halves away from zero: 2.5 -> 3, -2.5 -> -3, 59.994 -> 60.
qint64 Roundoff(long double x);

// Hours from arrival to leaving, unrounded; null when either is missing (invalid) or the
// arrival is later than the leaving. Both are taken as the wall-clock values they show.
std::optional<double> workTime(const QDateTime &in, const QDateTime &out);
// Work time minus break on the fixed point, so the result has four decimals at most. It
// is negative when the break is longer than the work.
std::optional<double> actualTime(std::optional<double> work, std::optional<double> brk);

// The hour and minute fields shown beside a work or actual time: hours truncated toward
// zero, minutes rounded from the rest, each with its own sign and without carry (1.9999
// gives 1 and 60). Null for a null value.
std::optional<HoursMinutes> splitHoursMinutes(std::optional<double> hours);

// Punched minutes rounded to a multiple of the company's unit; seconds are dropped. A
// unit outside 0..59 counts as 0 (keep the minute). When rounding up passes the full hour
// one hour is carried and the minutes beyond 60 are kept, so with unit 45 a punch at 8:50
// becomes 9:30; with every unit that divides 60 that rest is 0. The result is a
// wall-clock value (see DateTimes); an invalid input gives an invalid result.
QDateTime roundArrival(const QDateTime &t, int unit);
QDateTime roundLeaving(const QDateTime &t, int unit);

// Absolute hours and minutes of a duration on the fixed point, with 60 rounded minutes
// carried into the hour (1.9999 -> 2:00). A value that rounds to 0:00 is never negative.
HoursMinutes durationParts(double hours);
// "H:MM": 7.5 -> "7:30", 1.9999 -> "2:00", -1.25 -> "-1:15", -0.25 -> "-0:15".
QString durationText(double hours);
// The same text appended to `out`.
void appendDurationText(QString &out, double hours);

// Shortest decimal form with at most 15 significant digits and never an exponent:
// 7.5 -> "7.5", 8 -> "8", 0.0001 -> "0.0001". Empty for NaN and infinities.
QString decimalText(double hours);
// "0.00 h": 7.5 -> "7.50 h". Two decimals rounded half away from zero, the half judged
// on the decimal form above (1.005 -> "1.01 h"). NaN and infinities give no number.
QString hoursDisplayText(double hours);
// "0.00": 7.5 -> "7.50", rounded as hoursDisplayText().
QString hoursNumberText(double hours);
// ",0.00": 1234.5 -> "1,234.50", rounded as hoursDisplayText().
QString totalText(double hours);

// A duration as the card sheet shows it: H:MM in the sexagesimal mode (hours past 24 stay
// hours, 186.5 -> "186:30"), else "0.00 h".
QString shownDuration(double hours, int displayMode);
// Duration field of the card text file: empty for null, H:MM in the sexagesimal mode,
// the decimal form otherwise.
QString durationByMode(std::optional<double> hours, int displayMode);
// The same text appended to `out`, for a writer of many lines.
void appendDurationByMode(QString &out, std::optional<double> hours, int displayMode);
// Caption of a break choice in the clock-out dialog: H:MM in the sexagesimal mode (a
// missing length counts as 0:00), else the decimal form and " h" (a missing length
// gives " h").
QString breakCaption(std::optional<double> length, int displayMode);

// Hours from the editor's hour and minute lists, rounded to four decimals (0:20 -> 0.3333).
double hoursFromParts(int hours, int minutes);

// Told when a remark longer than its column was cut to its first bytes (a pasted text, a
// remark typed at a punch): windows and the command line tool say the same.
QString remarkCutMessage(int bytes);

} // namespace CardRules
