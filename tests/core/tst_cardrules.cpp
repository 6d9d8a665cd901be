/*
 * Checks the time card arithmetic: work time from two punches, net time after the break, rounding
 * of punches to a unit, and the texts that show durations. Durations are hours as double, or
 * optional hours where null means no value, and many rules bring them to four decimals first.
 * Table methods ending in _data feed the test of the same base name, while a few tests chain
 * several rules to check that they fit together. Where a result must be the exact double, the
 * tests use == instead of QCOMPARE, which compares doubles loosely.
 */
#include "cardrules.h"
#include "datetimes.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>

using OptionalHours = std::optional<double>;
// Makes optional hours usable as a column type, so a table can keep null apart from 0.
Q_DECLARE_METATYPE(OptionalHours)

namespace {

// Seconds default to 0 and are given just in the rows that check how they are compared or dropped.
QDateTime at(int year, int month, int day, int hour, int minute, int second = 0)
{
    return DateTimes::make(QDate(year, month, day), QTime(hour, minute, second));
}

// The rows stream this typed constant because std::nullopt has its own type, which would not match
// an OptionalHours column.
const OptionalHours null = std::nullopt;

} // namespace

class TestCardRules : public QObject
{
    Q_OBJECT

private slots:
    void toFixed_data();
    void toFixed();
    void toFixedOfNullIsZero();
    void round4();
    void roundoff_data();
    void roundoff();
    void workTime_data();
    void workTime();
    void actualTime_data();
    void actualTime();
    void splitHoursMinutes_data();
    void splitHoursMinutes();
    void nineHoursFromPunchesHaveNoMinutes();
    void roundArrival_data();
    void roundArrival();
    void roundLeaving_data();
    void roundLeaving();
    void roundingKeepsInvalidInvalid();
    void durationText_data();
    void durationText();
    void durationParts();
    void decimalText_data();
    void decimalText();
    void hoursDisplayText_data();
    void hoursDisplayText();
    void totalText_data();
    void totalText();
    void shownDuration_data();
    void shownDuration();
    void durationByMode_data();
    void durationByMode();
    void breakCaption_data();
    void breakCaption();
    void hoursFromParts_data();
    void hoursFromParts();
    void everyEditorChoiceComesBackAsItWasChosen();
};

// The fixed form counts ten-thousandths of an hour as an integer: 7.5 h is 75000, and a third,
// 3333.33, becomes 3333.
void TestCardRules::toFixed_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<qint64>("fixed");

    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("7.5") << 7.5 << qint64(75000);
    QTest::newRow("a third rounds down") << 1.0 / 3.0 << qint64(3333);
    QTest::newRow("two thirds rounds up") << 2.0 / 3.0 << qint64(6667);
    QTest::newRow("negative") << -0.25 << qint64(-2500);
    // Exact binary ties: 1/32 h = 312.5 and 3/32 h = 937.5 ten-thousandths go to even.
    QTest::newRow("tie 0.03125 to even below") << 0.03125 << qint64(312);
    QTest::newRow("tie 0.09375 to even above") << 0.09375 << qint64(938);
    // Negative ties mirror the positive ones: -312.5 goes to -312, where rounding half down would
    // give -313.
    QTest::newRow("negative tie to even") << -0.03125 << qint64(-312);
    QTest::newRow("negative tie to even above") << -0.09375 << qint64(-938);
    // Decimal "halves" are not ties: the double lies a little above or below the half,
    // and the rounding follows that value (0.00015 * 10000 computed in double is 1.5).
    QTest::newRow("0.00005 is above the half") << 0.00005 << qint64(1);
    // The product in double is exactly 1.5, whose even neighbour is 2. The expected 1 shows that
    // rounding the product is not enough; the stored value itself decides.
    QTest::newRow("0.00015 is below the half") << 0.00015 << qint64(1);
    QTest::newRow("0.00025 is above the half") << 0.00025 << qint64(3);
    QTest::newRow("2.00005 is below the half") << 2.00005 << qint64(20000);
    QTest::newRow("1.00005 is above the half") << 1.00005 << qint64(10001);
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    // Converting a double outside the range of qint64 is undefined in C++, so the limit has to be
    // applied before the cast.
    QTest::newRow("huge clamps") << 1e300 << std::numeric_limits<qint64>::max();
    // The lower limit is minus the maximum, not the minimum of qint64, so a clamped value can be
    // negated without overflow.
    QTest::newRow("minus infinity clamps")
        << -std::numeric_limits<double>::infinity() << -std::numeric_limits<qint64>::max();
}

void TestCardRules::toFixed()
{
    QFETCH(double, hours);
    QFETCH(qint64, fixed);
    QCOMPARE(CardRules::toFixed(hours), fixed);
    // The overload for optional hours must agree with the plain one when a value is present; null
    // is checked in toFixedOfNullIsZero.
    QCOMPARE(CardRules::toFixed(OptionalHours(hours)), fixed);
}

void TestCardRules::toFixedOfNullIsZero()
{
    // Null counts as 0 here, so a caller that has to tell a missing value from zero must test for
    // it before converting.
    QCOMPARE(CardRules::toFixed(null), qint64(0));
    QCOMPARE(CardRules::fromFixed(75000), 7.5);
    QCOMPARE(CardRules::fromFixed(-2500), -0.25);
}

void TestCardRules::round4()
{
    // Compared with == because the result must be the same double as the literal 0.3333, not
    // merely close to it.
    QVERIFY(CardRules::round4(1.0 / 3.0) == 0.3333);
    QVERIFY(CardRules::round4(0.16666666) == 0.1667);
    QVERIFY(CardRules::round4(-0.33335) == -0.3333); // stored just short of the half
    // 17:00 - 8:00 in days times 24 is not exactly 9 in binary.
    const double noisy =
        24.0 * (DateTimes::toSerial(at(2021, 3, 5, 17, 0)) - DateTimes::toSerial(at(2021, 3, 5, 8, 0)));
    // Serials count days, hence the factor 24. Rounding to four decimals removes the binary noise
    // and leaves exactly 9.
    QVERIFY(CardRules::round4(noisy) == 9.0);
}

// Rounds to the nearest integer with halves going away from zero, unlike toFixed, which sends ties
// to even: 2.5 gives 3 and -2.5 gives -3.
void TestCardRules::roundoff_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<qint64>("rounded");

    QTest::newRow("2.5") << 2.5 << qint64(3);
    QTest::newRow("-2.5") << -2.5 << qint64(-3);
    // This is the minute part of 1.9999 h, 0.9999 * 60, and it explains the 60 minutes expected in
    // splitHoursMinutes_data.
    QTest::newRow("59.994") << 59.994 << qint64(60);
    QTest::newRow("0.5") << 0.5 << qint64(1);
    QTest::newRow("-0.5") << -0.5 << qint64(-1);
    QTest::newRow("1.49") << 1.49 << qint64(1);
    QTest::newRow("-1.49") << -1.49 << qint64(-1);
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("-0.4") << -0.4 << qint64(0);
    // Adding 0.5 to the largest double below 0.5 would round the sum up to 1.
    QTest::newRow("just below the half") << 0.49999999999999994 << qint64(0);
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    // 1e30 does not fit in qint64, so the result stops at the maximum as in toFixed.
    QTest::newRow("huge clamps") << 1e30 << std::numeric_limits<qint64>::max();
}

void TestCardRules::roundoff()
{
    QFETCH(double, x);
    QFETCH(qint64, rounded);
    QCOMPARE(CardRules::Roundoff(x), rounded);
}

// Work time is the span between two full date-times in hours, left unrounded. Null means it cannot
// be computed: a punch is missing or the arrival lies after the departure.
void TestCardRules::workTime_data()
{
    QTest::addColumn<QDateTime>("in");
    QTest::addColumn<QDateTime>("out");
    QTest::addColumn<OptionalHours>("hours");

    // The dates take part in the difference, so 22:00 to 6:00 on the next day is 8 hours and not
    // -16.
    QTest::newRow("night shift") << at(2021, 3, 5, 22, 0) << at(2021, 3, 6, 6, 0) << OptionalHours(8.0);
    QTest::newRow("8:00 to 17:00") << at(2021, 3, 5, 8, 0) << at(2021, 3, 5, 17, 0) << OptionalHours(9.0);
    // Equal punches give a real 0 and not null; the limit lies between this row and the one where
    // arrival is a single second late.
    QTest::newRow("same time") << at(2021, 3, 5, 8, 0) << at(2021, 3, 5, 8, 0) << OptionalHours(0.0);
    QTest::newRow("across the year") << at(2020, 12, 31, 20, 0) << at(2021, 1, 1, 4, 30)
                                     << OptionalHours(8.5);
    // Twenty minutes stay the full 1.0 / 3.0; a result cut to 0.3333 here would fail the exact
    // comparison in workTime.
    QTest::newRow("unrounded thirds")
        << at(2021, 3, 5, 8, 0) << at(2021, 3, 5, 8, 20) << OptionalHours(1.0 / 3.0);
    QTest::newRow("arrival after leaving") << at(2021, 3, 6, 8, 0) << at(2021, 3, 5, 17, 0) << null;
    QTest::newRow("one second late") << at(2021, 3, 5, 17, 0, 1) << at(2021, 3, 5, 17, 0) << null;
    // An invalid QDateTime stands for a missing punch.
    QTest::newRow("no arrival") << QDateTime() << at(2021, 3, 5, 17, 0) << null;
    QTest::newRow("no leaving") << at(2021, 3, 5, 8, 0) << QDateTime() << null;
    QTest::newRow("neither") << QDateTime() << QDateTime() << null;
}

void TestCardRules::workTime()
{
    QFETCH(QDateTime, in);
    QFETCH(QDateTime, out);
    QFETCH(OptionalHours, hours);
    const OptionalHours actual = CardRules::workTime(in, out);
    // Presence is compared first because QCOMPARE leaves the test on failure, so the dereference
    // below cannot reach an empty optional. Seventeen digits in the message are enough to tell two
    // neighbouring doubles apart.
    QCOMPARE(actual.has_value(), hours.has_value());
    if (hours)
        QVERIFY2(*actual == *hours, qPrintable(QString::number(*actual, 'g', 17)));
}

// Net time is work minus break at four decimals. A null break counts as none, while null work
// makes the result null whatever the break is.
void TestCardRules::actualTime_data()
{
    QTest::addColumn<OptionalHours>("work");
    QTest::addColumn<OptionalHours>("brk");
    QTest::addColumn<OptionalHours>("actual");

    QTest::newRow("break null") << OptionalHours(8.0) << null << OptionalHours(8.0);
    QTest::newRow("one hour break") << OptionalHours(9.0) << OptionalHours(1.0) << OptionalHours(8.0);
    // A break longer than the work gives a negative duration, 0.5 - 0.75 = -0.25; it is not cut
    // off at 0, so the text methods have to cope with a sign.
    QTest::newRow("break longer than work")
        << OptionalHours(0.5) << OptionalHours(0.75) << OptionalHours(-0.25);
    QTest::newRow("work null") << null << OptionalHours(1.0) << null;
    QTest::newRow("both null") << null << null << null;
    // 8 h 20 min is 8.3333 at four decimals, and taking off 0.75 leaves 7.5833.
    QTest::newRow("work rounded to four decimals")
        << OptionalHours(8.0 + 1.0 / 3.0) << OptionalHours(0.75) << OptionalHours(7.5833);
    QTest::newRow("break rounded to four decimals")
        << OptionalHours(8.0) << OptionalHours(0.16666) << OptionalHours(7.8333);
}

void TestCardRules::actualTime()
{
    QFETCH(OptionalHours, work);
    QFETCH(OptionalHours, brk);
    QFETCH(OptionalHours, actual);
    const OptionalHours result = CardRules::actualTime(work, brk);
    QCOMPARE(result.has_value(), actual.has_value());
    if (actual)
        QVERIFY2(*result == *actual, qPrintable(QString::number(*result, 'g', 17)));
}

// The hours are the whole part, cut towards zero, and the minutes are the rounded rest times 60.
// For 0.1667 that is 10.002, so 10 minutes.
void TestCardRules::splitHoursMinutes_data()
{
    QTest::addColumn<OptionalHours>("hours");
    QTest::addColumn<bool>("present");
    QTest::addColumn<qint64>("h");
    QTest::addColumn<qint64>("m");

    QTest::newRow("null") << null << false << qint64(0) << qint64(0);
    QTest::newRow("7.5") << OptionalHours(7.5) << true << qint64(7) << qint64(30);
    QTest::newRow("0.1667") << OptionalHours(0.1667) << true << qint64(0) << qint64(10);
    QTest::newRow("8") << OptionalHours(8.0) << true << qint64(8) << qint64(0);
    // The raw fields follow the formula: no carry, each part with its own sign.
    QTest::newRow("1.9999 keeps 60") << OptionalHours(1.9999) << true << qint64(1) << qint64(60);
    // With 0 hours the sign survives in the minutes and in the negative flag, so reading the hours
    // alone would lose it.
    QTest::newRow("-0.25") << OptionalHours(-0.25) << true << qint64(0) << qint64(-15);
    QTest::newRow("-1.25") << OptionalHours(-1.25) << true << qint64(-1) << qint64(-15);
    // The hours are brought to four decimals before the split: 0.0083 * 60 is 0.498 and rounds to
    // 0. From the unrounded value, half a minute would round up to 1.
    QTest::newRow("half a minute is 0.0083 h")
        << OptionalHours(1.0 + 0.5 / 60) << true << qint64(1) << qint64(0);
}

void TestCardRules::splitHoursMinutes()
{
    QFETCH(OptionalHours, hours);
    QFETCH(bool, present);
    QFETCH(qint64, h);
    QFETCH(qint64, m);
    const auto parts = CardRules::splitHoursMinutes(hours);
    QCOMPARE(parts.has_value(), present);
    // For null the h and m columns hold mere placeholders, and there are no parts to read.
    if (present) {
        QCOMPARE(parts->hours, h);
        QCOMPARE(parts->minutes, m);
        QCOMPARE(parts->negative, *hours < 0);
    }
}

// Runs two punches through workTime, the split and the text. A span a hair below 9 that was not
// rounded first would split into 8 hours and 60 minutes.
void TestCardRules::nineHoursFromPunchesHaveNoMinutes()
{
    const auto work = CardRules::workTime(at(2021, 3, 5, 8, 0), at(2021, 3, 5, 17, 0));
    const auto parts = CardRules::splitHoursMinutes(work);
    // The checks below dereference the optional, so it must hold a value first.
    QVERIFY(parts);
    QCOMPARE(parts->hours, qint64(9));
    QCOMPARE(parts->minutes, qint64(0));
    QCOMPARE(CardRules::durationText(*work), QStringLiteral("9:00"));
}

// Arrival moves up to the next multiple of the unit, counted from the full hour, after the seconds
// are dropped. A punch already on a multiple stays: with unit 15, 8:00 stays and 8:01 becomes
// 8:15.
void TestCardRules::roundArrival_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QDateTime>("punch");
    QTest::addColumn<QDateTime>("rounded");

    QTest::newRow("15: 8:00 stays") << 15 << at(2021, 3, 5, 8, 0) << at(2021, 3, 5, 8, 0);
    QTest::newRow("15: 8:01") << 15 << at(2021, 3, 5, 8, 1) << at(2021, 3, 5, 8, 15);
    // Minute 46 goes up to 60, which is no valid minute, so it has to become minute 0 of the next
    // hour.
    QTest::newRow("15: 8:46") << 15 << at(2021, 3, 5, 8, 46) << at(2021, 3, 5, 9, 0);
    // The carry can pass midnight, so the date has to move along with the time; the row after this
    // one does the same across a year.
    QTest::newRow("15: 23:50 next day") << 15 << at(2021, 3, 5, 23, 50) << at(2021, 3, 6, 0, 0);
    QTest::newRow("15: new year") << 15 << at(2021, 12, 31, 23, 59) << at(2022, 1, 1, 0, 0);
    // Seconds are dropped before rounding. Otherwise 8:00:59 would count as past the mark and
    // become 8:15.
    QTest::newRow("15: seconds dropped") << 15 << at(2021, 3, 5, 8, 0, 59) << at(2021, 3, 5, 8, 0);
    // Unit 0 means no rounding, but the seconds still go. It needs its own branch, since a
    // remainder by 0 is undefined.
    QTest::newRow("0 keeps the minute") << 0 << at(2021, 3, 5, 12, 31, 40) << at(2021, 3, 5, 12, 31);
    QTest::newRow("10: 8:01") << 10 << at(2021, 3, 5, 8, 1) << at(2021, 3, 5, 8, 10);
    QTest::newRow("10: 23:51 next day") << 10 << at(2021, 3, 5, 23, 51) << at(2021, 3, 6, 0, 0);
    QTest::newRow("10: 23:50 stays") << 10 << at(2021, 3, 5, 23, 50) << at(2021, 3, 5, 23, 50);
    QTest::newRow("30: 12:31") << 30 << at(2021, 3, 5, 12, 31) << at(2021, 3, 5, 13, 0);
    QTest::newRow("30: 12:30 stays") << 30 << at(2021, 3, 5, 12, 30) << at(2021, 3, 5, 12, 30);
    QTest::newRow("30: 12:00 stays") << 30 << at(2021, 3, 5, 12, 0) << at(2021, 3, 5, 12, 0);
    QTest::newRow("1 keeps the minute") << 1 << at(2021, 3, 5, 12, 31, 1) << at(2021, 3, 5, 12, 31);
    // Units that do not divide 60 carry one hour and keep the rest of the minutes.
    QTest::newRow("45: 8:50 carries to 9:30") << 45 << at(2021, 3, 5, 8, 50) << at(2021, 3, 5, 9, 30);
    QTest::newRow("45: 8:44 to 8:45") << 45 << at(2021, 3, 5, 8, 44) << at(2021, 3, 5, 8, 45);
    // Minute 50 goes up to 90 with unit 45. One hour is carried and 30 minutes remain, which gives
    // 0:30 on the next day.
    QTest::newRow("45: 23:50 next day 0:30") << 45 << at(2021, 3, 5, 23, 50) << at(2021, 3, 6, 0, 30);
    // Minute 51 goes up to 100, that is one hour and 40 minutes.
    QTest::newRow("50: 8:51 carries to 9:40") << 50 << at(2021, 3, 5, 8, 51) << at(2021, 3, 5, 9, 40);
    QTest::newRow("59: 8:59 stays") << 59 << at(2021, 3, 5, 8, 59) << at(2021, 3, 5, 8, 59);
    // Units outside 0 to 59 switch rounding off, so 60 does not round to full hours, and -15 in
    // the next row has no effect either.
    QTest::newRow("60 counts as 0") << 60 << at(2021, 3, 5, 8, 1) << at(2021, 3, 5, 8, 1);
    QTest::newRow("negative counts as 0") << -15 << at(2021, 3, 5, 8, 1) << at(2021, 3, 5, 8, 1);
}

void TestCardRules::roundArrival()
{
    QFETCH(int, unit);
    QFETCH(QDateTime, punch);
    QFETCH(QDateTime, rounded);
    QCOMPARE(CardRules::roundArrival(punch, unit), rounded);
}

// Departure moves down to the multiple at or below the minute, the opposite direction to arrival.
// The result stays in the same hour, so no carry into the next hour or day is needed.
void TestCardRules::roundLeaving_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QDateTime>("punch");
    QTest::addColumn<QDateTime>("rounded");

    QTest::newRow("15: 17:14") << 15 << at(2021, 3, 5, 17, 14) << at(2021, 3, 5, 17, 0);
    QTest::newRow("15: 17:59") << 15 << at(2021, 3, 5, 17, 59) << at(2021, 3, 5, 17, 45);
    QTest::newRow("15: 17:15 stays") << 15 << at(2021, 3, 5, 17, 15, 30) << at(2021, 3, 5, 17, 15);
    QTest::newRow("10: 18:09") << 10 << at(2021, 3, 5, 18, 9) << at(2021, 3, 5, 18, 0);
    // Even the last second of the day rounds back to 23:30 and keeps its date.
    QTest::newRow("30: 23:59:59") << 30 << at(2021, 3, 5, 23, 59, 59) << at(2021, 3, 5, 23, 30);
    QTest::newRow("0 keeps the minute") << 0 << at(2021, 3, 5, 18, 9, 59) << at(2021, 3, 5, 18, 9);
    QTest::newRow("45: 8:50") << 45 << at(2021, 3, 5, 8, 50) << at(2021, 3, 5, 8, 45);
    // Multiples are counted from the full hour and do not run on across hours, so 44 with unit 45
    // falls back to minute 0.
    QTest::newRow("45: 8:44") << 45 << at(2021, 3, 5, 8, 44) << at(2021, 3, 5, 8, 0);
    QTest::newRow("99 counts as 0") << 99 << at(2021, 3, 5, 18, 9) << at(2021, 3, 5, 18, 9);
}

void TestCardRules::roundLeaving()
{
    QFETCH(int, unit);
    QFETCH(QDateTime, punch);
    QFETCH(QDateTime, rounded);
    QCOMPARE(CardRules::roundLeaving(punch, unit), rounded);
}

// A missing punch must stay missing after rounding, so that workTime still answers null for it.
void TestCardRules::roundingKeepsInvalidInvalid()
{
    QVERIFY(!CardRules::roundArrival(QDateTime(), 15).isValid());
    QVERIFY(!CardRules::roundLeaving(QDateTime(), 15).isValid());
}

// The text is hours, a colon and two-digit minutes, with the hours neither padded nor limited to a
// day. Unlike the raw split it carries a rounded 60 into the hours.
void TestCardRules::durationText_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("text");

    QTest::newRow("7.5") << 7.5 << QStringLiteral("7:30");
    QTest::newRow("0.75") << 0.75 << QStringLiteral("0:45");
    QTest::newRow("0.1667") << 0.1667 << QStringLiteral("0:10");
    QTest::newRow("12") << 12.0 << QStringLiteral("12:00");
    QTest::newRow("0") << 0.0 << QStringLiteral("0:00");
    QTest::newRow("8.25") << 8.25 << QStringLiteral("8:15");
    QTest::newRow("0.25") << 0.25 << QStringLiteral("0:15");
    QTest::newRow("8") << 8.0 << QStringLiteral("8:00");
    QTest::newRow("100.5") << 100.5 << QStringLiteral("100:30");
    QTest::newRow("a third") << 1.0 / 3.0 << QStringLiteral("0:20");
    // The minutes come to 59.994 and round to 60; without the carry the text would read 1:60.
    QTest::newRow("carry 1.9999") << 1.9999 << QStringLiteral("2:00");
    QTest::newRow("carry 0.99995") << 0.99995 << QStringLiteral("1:00");
    // The row passes 59.4 minutes, which round down to 59, so nothing is carried.
    QTest::newRow("59.5 minutes stay 1:59") << 1.0 + 59.4 / 60 << QStringLiteral("1:59");
    QTest::newRow("-1.25") << -1.25 << QStringLiteral("-1:15");
    // The sign has to be written separately, because an hour part of 0 cannot show it.
    QTest::newRow("-0.25") << -0.25 << QStringLiteral("-0:15");
    QTest::newRow("-8") << -8.0 << QStringLiteral("-8:00");
    QTest::newRow("negative carry") << -1.9999 << QStringLiteral("-2:00");
    // -0.0001 h is -0.006 minutes and rounds to zero, so the minus is dropped; the sign depends on
    // the rounded result, not on the input.
    QTest::newRow("negative rounding to zero") << -0.0001 << QStringLiteral("0:00");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0:00");
}

void TestCardRules::durationText()
{
    QFETCH(double, hours);
    QFETCH(QString, text);
    QCOMPARE(CardRules::durationText(hours), text);
}

// Gives the numbers behind the duration text: the carry is applied, both parts are non-negative
// and the sign sits in the flag. For -1.25 that is 1, 15 and true, where splitHoursMinutes has -1
// and -15.
void TestCardRules::durationParts()
{
    using CardRules::HoursMinutes;
    QVERIFY((CardRules::durationParts(7.5) == HoursMinutes{7, 30, false}));
    QVERIFY((CardRules::durationParts(1.9999) == HoursMinutes{2, 0, false}));
    QVERIFY((CardRules::durationParts(-1.25) == HoursMinutes{1, 15, true}));
    QVERIFY((CardRules::durationParts(-0.25) == HoursMinutes{0, 15, true}));
    // A value that rounds to nothing also clears the flag, so there is no negative zero for a
    // caller to handle.
    QVERIFY((CardRules::durationParts(-0.0001) == HoursMinutes{0, 0, false}));
    QVERIFY((CardRules::durationParts(24.0) == HoursMinutes{24, 0, false}));
}

// Writes up to 15 significant digits without trailing zeros, exponent or thousands separator.
void TestCardRules::decimalText_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("text");

    QTest::newRow("7.5") << 7.5 << QStringLiteral("7.5");
    QTest::newRow("8") << 8.0 << QStringLiteral("8");
    QTest::newRow("0.75") << 0.75 << QStringLiteral("0.75");
    QTest::newRow("0.5") << 0.5 << QStringLiteral("0.5");
    QTest::newRow("0.0001") << 0.0001 << QStringLiteral("0.0001");
    // The usual "g" number format changes to an exponent for values this small, so it cannot
    // supply the text as it is.
    QTest::newRow("0.00001 without exponent") << 0.00001 << QStringLiteral("0.00001");
    QTest::newRow("1.5e-7 without exponent") << 1.5e-7 << QStringLiteral("0.00000015");
    // The sum is stored as 0.30000000000000004; fifteen digits hide that error and seventeen would
    // show it.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << QStringLiteral("0.3");
    QTest::newRow("a third, 15 digits") << 1.0 / 3.0 << QStringLiteral("0.333333333333333");
    QTest::newRow("-0.25") << -0.25 << QStringLiteral("-0.25");
    QTest::newRow("-0.00001") << -0.00001 << QStringLiteral("-0.00001");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
    QTest::newRow("no thousands separator") << 123456.7891 << QStringLiteral("123456.7891");
    // At 15 digits the "g" format would also turn to an exponent here, so the large end needs the
    // same care as the small one.
    QTest::newRow("1e15 without exponent") << 1e15 << QStringLiteral("1000000000000000");
    QTest::newRow("1.5e16 without exponent") << 1.5e16 << QStringLiteral("15000000000000000");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QString();
}

void TestCardRules::decimalText()
{
    QFETCH(double, hours);
    QFETCH(QString, text);
    QCOMPARE(CardRules::decimalText(hours), text);
}

// Shows two fixed decimals and the unit " h", with halves going away from zero.
void TestCardRules::hoursDisplayText_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("text");

    QTest::newRow("7.5") << 7.5 << QStringLiteral("7.50 h");
    QTest::newRow("8") << 8.0 << QStringLiteral("8.00 h");
    QTest::newRow("0") << 0.0 << QStringLiteral("0.00 h");
    QTest::newRow("8 1/3") << 8.0 + 1.0 / 3.0 << QStringLiteral("8.33 h");
    // 0.125 is exact in binary, so this is a true tie; rounding to even would give 0.12.
    QTest::newRow("exact half away from zero") << 0.125 << QStringLiteral("0.13 h");
    // The double of 1.005 lies just below it; the half is judged on the decimal value.
    QTest::newRow("1.005 as written") << 1.005 << QStringLiteral("1.01 h");
    QTest::newRow("2.675 as written") << 2.675 << QStringLiteral("2.68 h");
    QTest::newRow("0.285 as written") << 0.285 << QStringLiteral("0.29 h");
    // This value is below the half in decimal too, so the correction that lifts 1.005 must stay
    // too small to reach it.
    QTest::newRow("1.00499 stays") << 1.00499 << QStringLiteral("1.00 h");
    QTest::newRow("carry into the hours") << 9.995 << QStringLiteral("10.00 h");
    QTest::newRow("tiny value") << 0.00001 << QStringLiteral("0.00 h");
    // The number part is empty for NaN, but the unit is still added.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral(" h");
    QTest::newRow("-0.25") << -0.25 << QStringLiteral("-0.25 h");
    // After rounding nothing but zeros remain, so the minus has to go, as in durationText.
    QTest::newRow("tiny negative is not -0.00") << -0.001 << QStringLiteral("0.00 h");
    QTest::newRow("no thousands separator") << 1234.5 << QStringLiteral("1234.50 h");
}

void TestCardRules::hoursDisplayText()
{
    QFETCH(double, hours);
    QFETCH(QString, text);
    QCOMPARE(CardRules::hoursDisplayText(hours), text);
}

// Mode 60 gives hours and minutes as durationText does; other values give two decimals with the
// unit, as in hoursDisplayText.
void TestCardRules::shownDuration_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");

    QTest::newRow("60: a day") << 7.5 << 60 << QStringLiteral("7:30");
    // A month's total keeps counting hours past a day.
    QTest::newRow("60: month total") << 186.5 << 60 << QStringLiteral("186:30");
    QTest::newRow("60: carried minute") << 1.9999 << 60 << QStringLiteral("2:00");
    QTest::newRow("60: zero") << 0.0 << 60 << QStringLiteral("0:00");
    QTest::newRow("60: negative") << -0.25 << 60 << QStringLiteral("-0:15");
    QTest::newRow("10: a day") << 7.5 << 10 << QStringLiteral("7.50 h");
    QTest::newRow("10: month total") << 186.5 << 10 << QStringLiteral("186.50 h");
    QTest::newRow("10: third") << 0.3333 << 10 << QStringLiteral("0.33 h");
    // Mode 0 has no meaning of its own and falls into the decimal branch, so an unexpected setting
    // still yields a readable text.
    QTest::newRow("other mode counts as decimal") << 1.25 << 0 << QStringLiteral("1.25 h");
}

void TestCardRules::shownDuration()
{
    QFETCH(double, hours);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QCOMPARE(CardRules::shownDuration(hours, mode), text);
}

// Rounds to two decimals like hoursDisplayText, but groups the thousands with commas and leaves
// out the unit.
void TestCardRules::totalText_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("text");

    QTest::newRow("1234.5") << 1234.5 << QStringLiteral("1,234.50");
    QTest::newRow("0") << 0.0 << QStringLiteral("0.00");
    QTest::newRow("100") << 100.0 << QStringLiteral("100.00");
    // Rounding has to come before grouping: 999.999 becomes 1000.00 and just then needs a
    // separator.
    QTest::newRow("999.999 rounds over") << 999.999 << QStringLiteral("1,000.00");
    QTest::newRow("millions") << 1234567.891 << QStringLiteral("1,234,567.89");
    QTest::newRow("negative") << -1234.5 << QStringLiteral("-1,234.50");
    // The minus must not count as a digit when grouping, or the text would begin with "-,123".
    QTest::newRow("negative below a thousand") << -123.456 << QStringLiteral("-123.46");
    QTest::newRow("negative half away from zero") << -0.125 << QStringLiteral("-0.13");
    // The sum is 0.305 in decimal, a half that goes up to 0.31.
    QTest::newRow("a sum of cents") << 0.1 + 0.2 + 0.005 << QStringLiteral("0.31");
    QTest::newRow("carry across a separator") << 999999.995 << QStringLiteral("1,000,000.00");
}

void TestCardRules::totalText()
{
    QFETCH(double, hours);
    QFETCH(QString, text);
    QCOMPARE(CardRules::totalText(hours), text);
}

// Null gives an empty text in both modes, so a missing duration stays apart from zero. The decimal
// form is the short one of decimalText, so 0.5 shows as "0.5" and not as the "0.50 h" of
// shownDuration.
void TestCardRules::durationByMode_data()
{
    QTest::addColumn<OptionalHours>("hours");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");

    QTest::newRow("null 60") << null << 60 << QString();
    QTest::newRow("null 10") << null << 10 << QString();
    QTest::newRow("0.5 in 60") << OptionalHours(0.5) << 60 << QStringLiteral("0:30");
    QTest::newRow("0.5 in 10") << OptionalHours(0.5) << 10 << QStringLiteral("0.5");
    QTest::newRow("8 in 60") << OptionalHours(8.0) << 60 << QStringLiteral("8:00");
    QTest::newRow("8 in 10") << OptionalHours(8.0) << 10 << QStringLiteral("8");
    QTest::newRow("-1.25 in 60") << OptionalHours(-1.25) << 60 << QStringLiteral("-1:15");
    QTest::newRow("-1.25 in 10") << OptionalHours(-1.25) << 10 << QStringLiteral("-1.25");
    QTest::newRow("any other mode is decimal") << OptionalHours(0.75) << 0 << QStringLiteral("0.75");
}

void TestCardRules::durationByMode()
{
    QFETCH(OptionalHours, hours);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QCOMPARE(CardRules::durationByMode(hours, mode), text);
}

// Captions use hours and minutes in mode 60, and the short decimal with " h" in mode 10.
void TestCardRules::breakCaption_data()
{
    QTest::addColumn<OptionalHours>("length");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");

    QTest::newRow("0.75 in 60") << OptionalHours(0.75) << 60 << QStringLiteral("0:45");
    QTest::newRow("1.5 in 60") << OptionalHours(1.5) << 60 << QStringLiteral("1:30");
    QTest::newRow("0.75 in 10") << OptionalHours(0.75) << 10 << QStringLiteral("0.75 h");
    QTest::newRow("1.5 in 10") << OptionalHours(1.5) << 10 << QStringLiteral("1.5 h");
    QTest::newRow("1 in 10") << OptionalHours(1.0) << 10 << QStringLiteral("1 h");
    // Unlike durationByMode, null does not give an empty caption: the decimal form keeps its bare
    // unit, and mode 60 shows 0:00 as if the length were zero.
    QTest::newRow("null in 10") << null << 10 << QStringLiteral(" h");
    QTest::newRow("null in 60") << null << 60 << QStringLiteral("0:00");
}

void TestCardRules::breakCaption()
{
    QFETCH(OptionalHours, length);
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QCOMPARE(CardRules::breakCaption(length, mode), caption);
}

// The result is h + m / 60 at four decimals: 10 minutes are 0.16666... and become 0.1667, and
// 23:59 becomes 23.9833.
void TestCardRules::hoursFromParts_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("m");
    QTest::addColumn<double>("hours");

    QTest::newRow("0:45") << 0 << 45 << 0.75;
    QTest::newRow("0:10") << 0 << 10 << 0.1667;
    QTest::newRow("1:15") << 1 << 15 << 1.25;
    QTest::newRow("0:20") << 0 << 20 << 0.3333;
    QTest::newRow("0:00") << 0 << 0 << 0.0;
    QTest::newRow("23:59") << 23 << 59 << 23.9833;
}

void TestCardRules::hoursFromParts()
{
    QFETCH(int, h);
    QFETCH(int, m);
    QFETCH(double, hours);
    // Compared with == so that the result is the very double of the four-decimal literal, without
    // leftover digits from the division.
    QVERIFY2(CardRules::hoursFromParts(h, m) == hours,
             qPrintable(QString::number(CardRules::hoursFromParts(h, m), 'g', 17)));
}

// Tries the 1440 pairs of hour and minute in a day. Four decimals are off by at most 0.00005 h, or
// 0.003 minutes, far below the half minute that would change the rounded result. 0:10 is kept as
// 0.1667, gives 10.002 minutes and comes back as 10.
void TestCardRules::everyEditorChoiceComesBackAsItWasChosen()
{
    // A break stored from the editor's lists must select the same items when shown again.
    for (int h = 0; h < 24; ++h) {
        for (int m = 0; m < 60; ++m) {
            const CardRules::HoursMinutes parts = CardRules::durationParts(CardRules::hoursFromParts(h, m));
            // The message names the pair, because a failure inside the loops would otherwise not
            // tell which choice was lost.
            QVERIFY2(parts.hours == h && parts.minutes == m && !parts.negative,
                     qPrintable(QStringLiteral("%1:%2").arg(h).arg(m)));
        }
    }
}

QTEST_APPLESS_MAIN(TestCardRules)
#include "tst_cardrules.moc"
