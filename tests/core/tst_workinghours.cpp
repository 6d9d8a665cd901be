/*
 * Checks how punch cards turn into minutes of work, night work, rest-day work and overtime, and
 * how those add up over a pay period. The helper card() builds a card from clock times,
 * WorkingHours::compute() gives one CardHours for each card, and summarize() totals the ones
 * inside a range of dates. Weekly overtime on a card depends on the other cards of its week, so a
 * list has to include those days even when they belong to another period.
 */
#include "cardrules.h"
#include "datetimes.h"
#include "workinghours.h"

#include <QtTest>

using WorkingHours::Card;
using WorkingHours::CardHours;

namespace {

// A card of the day from "h:mm" to "h:mm", the leaving on the next day when it is earlier,
// with the durations the card rules derive, as a punch stores them.
Card card(const QDate &date, const QString &in, const QString &out, double breakHours)
{
    Card c;
    c.date = date;
    // An empty time leaves the field unset, which is how a card with an arrival and no leaving is
    // made.
    if (!in.isEmpty())
        c.in = DateTimes::make(date, QTime::fromString(in, QStringLiteral("h:mm")));
    if (!out.isEmpty()) {
        const QTime leave = QTime::fromString(out, QStringLiteral("h:mm"));
        // 22:00 to 6:00 on 3/10 leaves on 3/11. Equal times stay on the same day, and without an
        // arrival the leaving stays on the card's date.
        c.out = DateTimes::make(c.in.isValid() && leave < c.in.time() ? date.addDays(1) : date, leave);
    }
    c.breakHours = breakHours;
    c.workHours = CardRules::workTime(c.in, c.out);
    // Needs workHours from the line above, so the order matters.
    c.actualHours = CardRules::actualTime(c.workHours, c.breakHours);
    return c;
}

struct Expected
{
    int actual, night, legalRest, daily, weekly, within, companyRest;
};

} // namespace

// Lets whole card lists and rule sets be used as test columns; it has to stand outside any
// namespace.
Q_DECLARE_METATYPE(QList<Card>)
Q_DECLARE_METATYPE(WorkingTimeRules)

class TestWorkingHours : public QObject
{
    Q_OBJECT

private slots:
    void night_data();
    void night();
    void cards_data();
    void cards();
    void weekCrossingTheClosingDay();
    void sixtyOneHourMonth();
    void weekStart_data();
    void weekStart();
    void texts();
};

// Night runs from 22:00 to 5:00. The break is taken from the hours outside it first, and just the
// rest of the break shortens the night.
void TestWorkingHours::night_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("breakMinutes");
    QTest::addColumn<int>("night");

    QTest::newRow("day shift") << "9:00"
                               << "18:00" << 60 << 0;
    // Five hours lie before 22:00 and take the break, so the hour up to 23:00 counts in full.
    QTest::newRow("evening into the night") << "17:00"
                                            << "23:00" << 60 << 60;
    // Across midnight and 05:00: the hour after five takes the whole break.
    QTest::newRow("night shift, break in the day part") << "22:00"
                                                        << "6:00" << 60 << 420;
    // The night part is 420 minutes and the day part 60. A break of 90 uses up the day part and
    // takes 30 from the night: 390.
    QTest::newRow("night shift, break longer than the day part") << "22:00"
                                                                 << "6:00" << 90 << 390;
    // One hour before 22:00 and 240 minutes after it; 60 of the 120 break minutes fall on the
    // night, leaving 180.
    QTest::newRow("before midnight, break longer than the day part") << "21:00"
                                                                     << "2:00" << 120 << 180;
    QTest::newRow("all night, no day part") << "22:00"
                                            << "5:00" << 60 << 360;
    QTest::newRow("early morning") << "3:00"
                                   << "12:00" << 60 << 120;
    // 4:00 to 5:00 and 22:00 to 23:00 belong to different nights but to one card, 60 minutes each.
    QTest::newRow("two nights of one day") << "4:00"
                                           << "23:00" << 60 << 120;
    // Two hours of work against three of break: the result stops at 0 and does not go negative.
    QTest::newRow("break longer than the work") << "23:00"
                                                << "1:00" << 180 << 0;
}

void TestWorkingHours::night()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(int, breakMinutes);
    QFETCH(int, night);
    // Divided by 60.0 to keep fractions: 90 minutes are 1.5 hours, where integer division would
    // give 1.
    const Card c = card(QDate(2026, 3, 10), in, out, breakMinutes / 60.0);
    QCOMPARE(WorkingHours::nightMinutes(c.in, c.out, breakMinutes), night);
}

void TestWorkingHours::cards_data()
{
    QTest::addColumn<WorkingTimeRules>("rules");
    QTest::addColumn<QList<Card>>("cards");
    // In each row, legal rest, daily, weekly and within add up to the actual minutes. Night and
    // company rest are counted on top of that split, so they overlap it.
    QTest::addColumn<QList<int>>("expected"); // the last card: A N H daily weekly 法定内 所定休日

    const WorkingTimeRules rules; // Sunday statutory, Saturday and holidays company rest days
    const QDate monday(2026, 3, 9);
    // Five days of eight hours make 2400 minutes, which uses up the default weekly limit of 40
    // hours exactly.
    const QList<Card> fullWeek{card(monday, "9:00", "18:00", 1), card(monday.addDays(1), "9:00", "18:00", 1),
                               card(monday.addDays(2), "9:00", "18:00", 1),
                               card(monday.addDays(3), "9:00", "18:00", 1),
                               card(monday.addDays(4), "9:00", "18:00", 1)};

    QTest::newRow("eight hours") << rules << QList<Card>{card(monday, "9:00", "18:00", 1)}
                                 << QList<int>{480, 0, 0, 0, 0, 480, 0};
    QTest::newRow("nine hours: one of daily overtime")
        << rules << QList<Card>{card(monday, "9:00", "19:00", 1)} << QList<int>{540, 0, 0, 60, 0, 480, 0};
    // All 600 minutes go to the statutory rest day; work past eight hours on it is not daily
    // overtime as well.
    QTest::newRow("the statutory rest day")
        << rules << QList<Card>{card(monday.addDays(-1), "9:00", "20:00", 1)}
        << QList<int>{600, 0, 600, 0, 0, 0, 0};
    QTest::newRow("Saturday after a full week: weekly overtime")
        << rules << (fullWeek + QList<Card>{card(monday.addDays(5), "9:00", "14:00", 0)})
        << QList<int>{300, 0, 0, 0, 300, 0, 300};
    // Of 600 minutes, 120 are past eight hours and count as daily overtime. The other 480 meet a
    // full week and become weekly overtime, so no minute is counted twice.
    QTest::newRow("Saturday, daily and weekly on one card")
        << rules << (fullWeek + QList<Card>{card(monday.addDays(5), "8:00", "19:00", 1)})
        << QList<int>{600, 0, 0, 120, 480, 0, 600};
    // Daily overtime does not use up the week: four ten-hour days count 480 each, 1920, and
    // Friday's 360 make 2280. Saturday's 240 minutes are split at 2400, 120 within the limit and
    // 120 beyond.
    QTest::newRow("the week's limit passed within a card")
        << rules
        << QList<Card>{card(monday, "8:00", "19:00", 1),
                       card(monday.addDays(1), "8:00", "19:00", 1),
                       card(monday.addDays(2), "8:00", "19:00", 1),
                       card(monday.addDays(3), "8:00", "19:00", 1),
                       card(monday.addDays(4), "9:00", "15:00", 0),
                       card(monday.addDays(5), "9:00", "13:00", 0)}
        << QList<int>{240, 0, 0, 0, 120, 120, 240};
    // A rest day's work stays out of the week: Sunday work before a full week adds nothing.
    QTest::newRow("Sunday stays out of the week")
        << rules << (QList<Card>{card(monday.addDays(-1), "9:00", "18:00", 1)} + fullWeek)
        << QList<int>{480, 0, 0, 0, 0, 480, 0};
    // 2026/9/22 (Tue) is a citizens' holiday: a company rest day, counted in the week.
    QTest::newRow("a holiday on a weekday")
        << rules << QList<Card>{card(QDate(2026, 9, 22), "9:00", "19:00", 1)}
        << QList<int>{540, 0, 0, 60, 0, 480, 540};
    // The same card as in the row before; only the company rest minutes change, from 540 to 0.
    WorkingTimeRules holidaysWorked = rules;
    holidaysWorked.holidaysAreRestDays = false;
    QTest::newRow("a holiday the company works")
        << holidaysWorked << QList<Card>{card(QDate(2026, 9, 22), "9:00", "19:00", 1)}
        << QList<int>{540, 0, 0, 60, 0, 480, 0};
    WorkingTimeRules saturdayStatutory = rules;
    // The two fields count days differently. legalRestDay is a day number with Saturday as 6,
    // while companyRestDays is a bit mask that starts with Monday at bit 0, so bit 6 is Sunday.
    saturdayStatutory.legalRestDay = 6;
    saturdayStatutory.companyRestDays = 1 << 6; // Sunday
    QTest::newRow("Saturday as the statutory rest day")
        << saturdayStatutory << QList<Card>{card(monday.addDays(5), "9:00", "18:00", 1)}
        << QList<int>{480, 0, 480, 0, 0, 0, 0};
    // Twelve hours less the break are 660 minutes, 180 of them past eight hours. The break fits
    // into the hours outside the night, so all 420 night minutes stay.
    QTest::newRow("a night shift with overtime")
        << rules << QList<Card>{card(monday, "20:00", "8:00", 1)} << QList<int>{660, 420, 0, 180, 0, 480, 0};
    QTest::newRow("only an arrival adds nothing")
        << rules << QList<Card>{card(monday, "9:00", "", 1)} << QList<int>{0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("a break longer than the work")
        << rules << QList<Card>{card(monday, "9:00", "10:00", 2)} << QList<int>{0, 0, 0, 0, 0, 0, 0};
    WorkingTimeRules fortyFour = rules;
    // 2640 minutes: the full week leaves 240 of them, so Saturday's 360 split into 240 within the
    // limit and 120 beyond.
    fortyFour.weeklyLimit = 44 * 60;
    QTest::newRow("44 hours a week") << fortyFour
                                     << (fullWeek + QList<Card>{card(monday.addDays(5), "9:00", "15:00", 0)})
                                     << QList<int>{360, 0, 0, 0, 120, 240, 360};
}

void TestWorkingHours::cards()
{
    QFETCH(WorkingTimeRules, rules);
    QFETCH(QList<Card>, cards);
    QFETCH(QList<int>, expected);
    const QList<CardHours> hours = WorkingHours::compute(cards, rules, HolidayCalendar());
    // Guards last() below; compute() has to return an entry even for a card without a leaving
    // time.
    QCOMPARE(hours.size(), cards.size());
    // Only the last card is compared. The ones before it are there to fill the week.
    const CardHours &h = hours.last();
    // The order has to match the "expected" column, since the numbers are compared by position.
    const QList<int> got{h.actual,         h.night,        h.legalRest,  h.dailyOvertime,
                         h.weeklyOvertime, h.withinLimits, h.companyRest};
    QCOMPARE(got, expected);
    QCOMPARE(h.complete, cards.last().out.isValid());
}

// Hours are computed once over both periods and then summed for each range. Computing April's
// cards alone would lose the March days and show no overtime on Saturday.
void TestWorkingHours::weekCrossingTheClosingDay()
{
    // Closing day 20: the period of April 2026 begins on Saturday 3/21, in a week whose
    // Monday to Friday belong to March. Their 40 hours make Saturday's eight overtime.
    const WorkingTimeRules rules;
    const QDate first(2026, 3, 21);
    const QDate last(2026, 4, 20);
    QCOMPARE(WorkingHours::weekStart(first, rules), QDate(2026, 3, 15));
    QList<Card> cards;
    for (QDate day(2026, 3, 16); day <= QDate(2026, 3, 20); day = day.addDays(1))
        cards << card(day, "9:00", "18:00", 1);
    cards << card(first, "9:00", "18:00", 1);
    const QList<CardHours> hours = WorkingHours::compute(cards, rules, HolidayCalendar());
    const WorkingHours::Summary april = WorkingHours::summarize(cards, hours, first, last);
    QCOMPARE(april.daysArrived, 1);
    QCOMPARE(april.actual, 480);
    QCOMPARE(april.overtime, 480);
    QCOMPARE(april.withinLimits, 0);
    // The same 480 minutes as the overtime above: Saturday is a company rest day as well.
    QCOMPARE(april.companyRest, 480);
    // March's sheet, on its own, shows none of it.
    const WorkingHours::Summary march =
        WorkingHours::summarize(cards, hours, QDate(2026, 2, 21), QDate(2026, 3, 20));
    QCOMPARE(march.overtime, 0);
    QCOMPARE(march.withinLimits, 2400);
}

// Each day has 663 minutes, 480 within the limit and 183 beyond; twenty times 183 is 3660, or 61
// hours. Five days of 480 just reach the weekly limit, so no weekly overtime is mixed in.
void TestWorkingHours::sixtyOneHourMonth()
{
    // Twenty weekdays of April 2026 from 9:00 to 21:03 with an hour's break: 3 h 3 min of
    // daily overtime each, 61 hours in all, one of them beyond 60.
    const WorkingTimeRules rules;
    QList<Card> cards;
    // Ends on the number of cards, not on a date. Holidays are skipped along with weekends, so the
    // cards fall on ordinary working days.
    for (QDate day(2026, 4, 1); cards.size() < 20; day = day.addDays(1))
        if (day.dayOfWeek() <= 5 && !HolidayCalendar().isHoliday(day))
            cards << card(day, "9:00", "21:03", 1);
    // Counts as a day arrived, hence 21 below, but adds no minutes.
    cards << card(QDate(2026, 4, 25), "9:00", "", 0); // an arrival without leaving
    const QList<CardHours> hours = WorkingHours::compute(cards, rules, HolidayCalendar());
    const WorkingHours::Summary s =
        WorkingHours::summarize(cards, hours, QDate(2026, 4, 1), QDate(2026, 4, 30));
    QCOMPARE(s.daysArrived, 21);
    QCOMPARE(s.overtime, 61 * 60);
    // The part past 60 hours, in minutes: 3660 less 3600.
    QCOMPARE(s.overtimeBeyond60(), 60);
    QCOMPARE(s.actual, 20 * 663);
    QCOMPARE(s.withinLimits, 20 * 480);
    QCOMPARE(s.night, 0);
    QCOMPARE(s.legalRest, 0);
    QCOMPARE(WorkingHours::hoursText(s.overtime), QStringLiteral("61.00"));
    QCOMPARE(WorkingHours::hoursText(s.actual), QStringLiteral("221.00"));
}

// "first" is Qt's day number, from 1 for Monday to 7 for Sunday. The start is the latest such day
// on or before the date.
void TestWorkingHours::weekStart_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("start");
    QTest::newRow("Sunday weeks, a Wednesday") << 7 << QDate(2026, 3, 11) << QDate(2026, 3, 8);
    QTest::newRow("Sunday weeks, the Sunday") << 7 << QDate(2026, 3, 8) << QDate(2026, 3, 8);
    // With weeks starting on Monday, a Sunday is the last day, so the start lies six days back.
    QTest::newRow("Monday weeks, a Sunday") << 1 << QDate(2026, 3, 8) << QDate(2026, 3, 2);
    QTest::newRow("across the year") << 7 << QDate(2027, 1, 1) << QDate(2026, 12, 27);
}

void TestWorkingHours::weekStart()
{
    QFETCH(int, first);
    QFETCH(QDate, date);
    QFETCH(QDate, start);
    WorkingTimeRules rules;
    rules.weekStart = first;
    QCOMPARE(WorkingHours::weekStart(date, rules), start);
}

void TestWorkingHours::texts()
{
    QCOMPARE(WorkingHours::hoursText(0), QStringLiteral("0.00"));
    QCOMPARE(WorkingHours::hoursText(10), QStringLiteral("0.17")); // 0.1666… half up
    QCOMPARE(WorkingHours::hoursText(3, 1), QStringLiteral("0.05"));
    // The second argument divides the minutes: 4800.5 are 80.008 hours. Rounding to 4801 minutes
    // before converting would give 80.02, so the text is rounded once, at the end.
    QCOMPARE(WorkingHours::hoursText(9601, 2), QStringLiteral("80.01"));
    QCOMPARE(WorkingHours::minutesText(9601, 2), QStringLiteral("4801")); // 4800.5 half up
    QCOMPARE(WorkingHours::clockText(450), QStringLiteral("7:30"));
    // Hours stored as rounded decimals come back as whole minutes: 0.1667 times 60 is 10.002.
    QCOMPARE(WorkingHours::minutes(0.1667), 10);
    QCOMPARE(WorkingHours::minutes(7.5), 450);
    // A missing duration counts as zero minutes.
    QCOMPARE(WorkingHours::minutes(std::nullopt), 0);
}

QTEST_APPLESS_MAIN(TestWorkingHours)
#include "tst_workinghours.moc"
