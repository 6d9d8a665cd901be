/*
 * Checks the rule that decides whether a card with an arrival but no leaving time counts as a
 * missed clock-out, and the Japanese texts shown for it. The rule gets the card, the date of the
 * latest arrival and today's date as arguments, so the rows can place "today" freely without
 * touching the PC's clock. Its result is a Reason, from which isMissing and the hint must follow.
 */
#include "missingclockout.h"

#include <QtTest>

using MissingClockOut::Card;
using MissingClockOut::Reason;

// QTest::addColumn and QFETCH carry values in a QVariant, which needs Reason to be a known
// metatype. The macro has to stand outside any namespace and before the first use of the type in a
// column.
Q_DECLARE_METATYPE(MissingClockOut::Reason)

class TestMissingClockOut : public QObject
{
    Q_OBJECT

private slots:
    void reason_data();
    void reason();
    void everyReasonHasAHint();
    void notice_data();
    void notice();
};

void TestMissingClockOut::reason_data()
{
    QTest::addColumn<QDate>("cardDate");
    QTest::addColumn<bool>("arrived");
    QTest::addColumn<bool>("left");
    QTest::addColumn<QDate>("latestArrival");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<Reason>("expected");

    // The rows count from this day, so the age of a card can be read from the addDays calls: today
    // minus card date.
    const QDate day(2026, 12, 10);
    const QDate none;
    // Open arrivals by their age, with no later arrival.
    QTest::newRow("today, still at work") << day << true << false << day << day << Reason::None;
    // One day is not enough, because a shift that began yesterday may still be running; the limit
    // is two days, as the next row shows.
    QTest::newRow("yesterday, night shift running")
        << day << true << false << day << day.addDays(1) << Reason::None;
    QTest::newRow("two days ago") << day << true << false << day << day.addDays(2) << Reason::Overdue;
    QTest::newRow("a month ago") << day << true << false << day << day.addDays(31) << Reason::Overdue;
    // An unknown latest arrival does not stop the check by age: the card is two days old and
    // therefore overdue.
    QTest::newRow("arrival unknown elsewhere, two days")
        << day << true << false << none << day.addDays(2) << Reason::Overdue;
    // A later arrival closes the question at once, however young the card.
    QTest::newRow("arrived the next day")
        << day << true << false << day.addDays(1) << day.addDays(1) << Reason::LaterArrival;
    // Both reasons apply here, nine days of age and an arrival five days later; the later arrival
    // takes precedence.
    QTest::newRow("arrived later, also overdue")
        << day << true << false << day.addDays(5) << day.addDays(9) << Reason::LaterArrival;
    // The comparison is strict. The latest arrival is normally the open card's own, and counting
    // an equal date as later would flag every open card at once.
    QTest::newRow("latest arrival is this card")
        << day << true << false << day << day.addDays(1) << Reason::None;
    // Cards that are complete or were never punched are never missing.
    QTest::newRow("left") << day << true << true << day.addDays(3) << day.addDays(9) << Reason::None;
    QTest::newRow("no arrival") << day << false << false << day.addDays(3) << day.addDays(9) << Reason::None;
    QTest::newRow("leaving only") << day << false << true << day.addDays(3) << day.addDays(9) << Reason::None;
    // A card dated after the clock (a PC clock set back) is not overdue.
    QTest::newRow("card in the future") << day << true << false << day << day.addDays(-3) << Reason::None;
    // Without a clock only the later arrival counts.
    QTest::newRow("no today, later arrival")
        << day << true << false << day.addDays(1) << none << Reason::LaterArrival;
    QTest::newRow("no today, no later arrival") << day << true << false << day << none << Reason::None;
    // Without a card date neither its age nor the order of arrivals can be judged, so even a later
    // arrival gives no reason.
    QTest::newRow("no card date") << none << true << false << day.addDays(1) << day.addDays(9)
                                  << Reason::None;
    // Across the turn of the year and a leap day.
    QTest::newRow("new year's eve, 2 January") << QDate(2026, 12, 31) << true << false << QDate(2026, 12, 31)
                                               << QDate(2027, 1, 2) << Reason::Overdue;
    // The age is counted in calendar days: 2028 has a 29 February, so 1 March is two days after
    // the 28th and the card is overdue. From the 29th, in the next row, it is one day.
    QTest::newRow("28 February, 1 March of a leap year")
        << QDate(2028, 2, 28) << true << false << QDate(2028, 2, 28) << QDate(2028, 3, 1) << Reason::Overdue;
    QTest::newRow("29 February, 1 March")
        << QDate(2028, 2, 29) << true << false << QDate(2028, 2, 29) << QDate(2028, 3, 1) << Reason::None;
}

void TestMissingClockOut::reason()
{
    QFETCH(QDate, cardDate);
    QFETCH(bool, arrived);
    QFETCH(bool, left);
    QFETCH(QDate, latestArrival);
    QFETCH(QDate, today);
    QFETCH(Reason, expected);
    const Card card{cardDate, arrived, left};
    QCOMPARE(MissingClockOut::reason(card, latestArrival, today), expected);
    // isMissing must agree with reason in every row, so that a caller of the short form cannot get
    // a different answer.
    QCOMPARE(MissingClockOut::isMissing(card, latestArrival, today), expected != Reason::None);
}

void TestMissingClockOut::everyReasonHasAHint()
{
    // No reason means no text, so an empty hint stands for a card with nothing to report.
    QVERIFY(MissingClockOut::hint(Reason::None).isEmpty());
    const QString later = MissingClockOut::hint(Reason::LaterArrival);
    const QString overdue = MissingClockOut::hint(Reason::Overdue);
    QVERIFY(later.startsWith(QStringLiteral("退勤打刻漏れ")));
    QVERIFY(overdue.startsWith(QStringLiteral("退勤打刻漏れ")));
    // Each says its own reason.
    QVERIFY(later.contains(QStringLiteral("後に出勤")));
    QVERIFY(overdue.contains(QStringLiteral("2日以上")));
}

void TestMissingClockOut::notice_data()
{
    QTest::addColumn<QDate>("latest");
    // The number of further cards besides the one whose date is named. Three missed cards are
    // therefore passed as 2, and with 0 the text leaves out the "ほか" part.
    QTest::addColumn<int>("more");
    QTest::addColumn<QString>("text");

    QTest::newRow("one") << QDate(2026, 12, 4) << 0
                         << QStringLiteral("退勤時刻の打刻漏れがあります（2026/12/04）。");
    QTest::newRow("three") << QDate(2026, 12, 14) << 2
                           << QStringLiteral("退勤時刻の打刻漏れがあります（2026/12/14 ほか2件）。");
}

void TestMissingClockOut::notice()
{
    QFETCH(QDate, latest);
    QFETCH(int, more);
    QFETCH(QString, text);
    QCOMPARE(MissingClockOut::notice(latest, more), text);
}

QTEST_APPLESS_MAIN(TestMissingClockOut)
#include "tst_missingclockout.moc"
