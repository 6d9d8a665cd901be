/*
 * Checks the conversion between a pay month and its first and last day for a given closing day, in
 * both directions. Fixed rows pin down single cases, and two sweeps over the calendar then test
 * the rules that must hold for every closing day: periods follow each other without gap or
 * overlap, and each day lies within the period of the month found for it. The closing day is
 * passed as text, either a number or PayPeriod::EndOfMonth, and text that cannot be read counts as
 * the end of the month.
 */
#include "payperiod.h"

#include <QtTest>

namespace {

// Gives the 32 closing days the sweeps run over, "1" to "31" and the end of the month. "31" and
// the end of the month mean the same periods but are different texts, so both are included.
QStringList everyClosingDay()
{
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QString::number(d);
    days << PayPeriod::EndOfMonth;
    return days;
}

} // namespace

class TestPayPeriod : public QObject
{
    Q_OBJECT

private slots:
    void period_data();
    void period();
    void closingDay_data();
    void closingDay();
    void periodsTileTheCalendar_data();
    void periodsTileTheCalendar();
    void monthOutsideTheYearIsCarried();
    void monthContaining_data();
    void monthContaining();
    void everyDayLiesInTheMonthFound_data();
    void everyDayLiesInTheMonthFound();
    void neighbouringMonths();
};

// A period ends on the closing day of its own month and starts the day after the previous month's
// closing day. A closing day that a month does not have falls back to that month's last day, which
// is why the rows concentrate on February and March in leap and common years.
void TestPayPeriod::period_data()
{
    QTest::addColumn<QString>("shimebi");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");

    for (const QString &last : {PayPeriod::EndOfMonth, QStringLiteral("31")}) {
        // newRow wants the row's name as a const char *, so the text is converted to bytes; the
        // tag keeps the names of the two passes apart.
        const QByteArray tag = last.toUtf8();
        QTest::newRow(tag + " 2021/3") << last << 2021 << 3 << QDate(2021, 3, 1) << QDate(2021, 3, 31);
        QTest::newRow(tag + " 2021/2") << last << 2021 << 2 << QDate(2021, 2, 1) << QDate(2021, 2, 28);
        QTest::newRow(tag + " 2020/3") << last << 2020 << 3 << QDate(2020, 3, 1) << QDate(2020, 3, 31);
        QTest::newRow(tag + " 2020/2") << last << 2020 << 2 << QDate(2020, 2, 1) << QDate(2020, 2, 29);
    }
    QTest::newRow("20 2021/3") << "20" << 2021 << 3 << QDate(2021, 2, 21) << QDate(2021, 3, 20);
    QTest::newRow("20 2021/2") << "20" << 2021 << 2 << QDate(2021, 1, 21) << QDate(2021, 2, 20);
    QTest::newRow("20 2020/3") << "20" << 2020 << 3 << QDate(2020, 2, 21) << QDate(2020, 3, 20);
    // For closing day 28, February 2021 closes on its last day and March starts on the 1st. In
    // 2020 February has one day more, so the March period already starts on 29 February.
    QTest::newRow("28 2021/3") << "28" << 2021 << 3 << QDate(2021, 3, 1) << QDate(2021, 3, 28);
    QTest::newRow("28 2021/2") << "28" << 2021 << 2 << QDate(2021, 1, 29) << QDate(2021, 2, 28);
    QTest::newRow("28 2020/3") << "28" << 2020 << 3 << QDate(2020, 2, 29) << QDate(2020, 3, 28);
    QTest::newRow("30 2021/3") << "30" << 2021 << 3 << QDate(2021, 3, 1) << QDate(2021, 3, 30);
    // February closes on the 28th because it has no 30th, but the start comes from January, which
    // does: the day after 30 January is the 31st.
    QTest::newRow("30 2021/2") << "30" << 2021 << 2 << QDate(2021, 1, 31) << QDate(2021, 2, 28);
    QTest::newRow("30 2020/3") << "30" << 2020 << 3 << QDate(2020, 3, 1) << QDate(2020, 3, 30);
    // January's period reaches back into the previous year: December closes on 1 December 2020, so
    // January 2021 starts on the 2nd.
    QTest::newRow("1 2021/1 starts in December")
        << "1" << 2021 << 1 << QDate(2020, 12, 2) << QDate(2021, 1, 1);
    QTest::newRow("29 2020/2 leap") << "29" << 2020 << 2 << QDate(2020, 1, 30) << QDate(2020, 2, 29);
    QTest::newRow("29 2020/3 leap") << "29" << 2020 << 3 << QDate(2020, 3, 1) << QDate(2020, 3, 29);
    QTest::newRow("29 2021/2 common") << "29" << 2021 << 2 << QDate(2021, 1, 30) << QDate(2021, 2, 28);
    QTest::newRow("29 2021/3 common") << "29" << 2021 << 3 << QDate(2021, 3, 1) << QDate(2021, 3, 29);
    QTest::newRow("15 2021/12") << "15" << 2021 << 12 << QDate(2021, 11, 16) << QDate(2021, 12, 15);
    // Values the company settings never offer read as the end of the month.
    QTest::newRow("'0'") << "0" << 2021 << 3 << QDate(2021, 3, 1) << QDate(2021, 3, 31);
    QTest::newRow("'abc'") << "abc" << 2021 << 2 << QDate(2021, 2, 1) << QDate(2021, 2, 28);
    QTest::newRow("empty") << "" << 2021 << 3 << QDate(2021, 3, 1) << QDate(2021, 3, 31);
    QTest::newRow("'32'") << "32" << 2021 << 3 << QDate(2021, 3, 1) << QDate(2021, 3, 31);
    QTest::newRow("'-5'") << "-5" << 2021 << 3 << QDate(2021, 3, 1) << QDate(2021, 3, 31);
    QTest::newRow("' 20 ' is trimmed") << " 20 " << 2021 << 3 << QDate(2021, 2, 21) << QDate(2021, 3, 20);
    // The leading zero does not make the text unreadable: February closes on the 5th, so March
    // runs from 6 February to 5 March.
    QTest::newRow("'05' is 5") << "05" << 2021 << 3 << QDate(2021, 2, 6) << QDate(2021, 3, 5);
}

void TestPayPeriod::period()
{
    QFETCH(QString, shimebi);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QCOMPARE(PayPeriod::CALC_START_DATE(year, month, shimebi), start);
    QCOMPARE(PayPeriod::CALC_END_DATE(year, month, shimebi), end);
}

// closingDay turns the text into a number from 1 to 31, where 31 also stands for the end of the
// month. Blanks around the text are dropped; anything else that is not a plain number in that
// range gives 31.
void TestPayPeriod::closingDay_data()
{
    QTest::addColumn<QString>("shimebi");
    QTest::addColumn<int>("day");

    QTest::newRow("1") << "1" << 1;
    QTest::newRow("30") << "30" << 30;
    QTest::newRow("31") << "31" << 31;
    QTest::newRow("end of month") << PayPeriod::EndOfMonth << 31;
    QTest::newRow("blanks around") << "\t7 " << 7;
    QTest::newRow("end of month with blanks") << QStringLiteral(" 末日 ") << 31;
    QTest::newRow("0") << "0" << 31;
    QTest::newRow("32") << "32" << 31;
    // QString::toInt would accept the sign and return 5, so conversion alone does not decide what
    // is a valid closing day.
    QTest::newRow("+5") << "+5" << 31;
    QTest::newRow("5.0") << "5.0" << 31;
    QTest::newRow("full-width digit") << QStringLiteral("５") << 31;
    // Too large for an int; the failed conversion must end in 31 and not in a wrapped or zero day.
    QTest::newRow("huge") << "99999999999999999999" << 31;
    QTest::newRow("blank inside") << "2 0" << 31;
}

void TestPayPeriod::closingDay()
{
    QFETCH(QString, shimebi);
    QFETCH(int, day);
    QCOMPARE(PayPeriod::closingDay(shimebi), day);
}

void TestPayPeriod::periodsTileTheCalendar_data()
{
    QTest::addColumn<QString>("shimebi");
    QTest::addColumn<int>("year");
    // A leap year and a common year, since the length of February decides where closing days 28 to
    // 31 fall. With 32 closing days this makes 64 rows.
    for (int year : {2020, 2021}) {
        for (const QString &day : everyClosingDay())
            QTest::addRow("%s %d", qPrintable(day), year) << day << year;
    }
}

void TestPayPeriod::periodsTileTheCalendar()
{
    QFETCH(QString, shimebi);
    QFETCH(int, year);
    // From the period of December before to the one of January after, so that both turns
    // of the year are crossed.
    QDate expectedStart = PayPeriod::CALC_START_DATE(year - 1, 12, shimebi);
    // Fourteen months: counted from zero, 11 is December of the year before. Step 0 gives year - 1
    // and month 12, step 1 gives 11 + 1 = 12, so month 1 of the year itself, and step 13 gives 24,
    // so month 1 of year + 1.
    for (int step = 0; step < 14; ++step) {
        const int y = year - 1 + (11 + step) / 12;
        const int m = (11 + step) % 12 + 1;
        const QDate start = PayPeriod::CALC_START_DATE(y, m, shimebi);
        const QDate end = PayPeriod::CALC_END_DATE(y, m, shimebi);
        // The month under test, used as the message of each check, because the row's name shows
        // just the closing day and the year.
        const QByteArray where = QStringLiteral("%1/%2").arg(y).arg(m).toUtf8();
        QVERIFY2(start.isValid() && end.isValid(), where);
        // Equality rules out a gap and an overlap at once. At step 0 it holds by construction, as
        // expectedStart was computed from the same month; from step 1 on it compares with the end
        // of the period before.
        QVERIFY2(start == expectedStart, where);
        QVERIFY2(start <= end, where);
        // daysTo leaves out the first day, hence the + 1. From 21 December to 20 January it gives
        // 30, which makes 31 days.
        QVERIFY2(start.daysTo(end) + 1 <= 31, where);
        // The period always ends in its own month.
        QVERIFY2(end.year() == y && end.month() == m, where);
        expectedStart = end.addDays(1);
    }
}

// Callers may pass a month just outside 1 to 12 and have the year adjusted: month 13 of 2020 is
// January 2021, and month 0 of 2021 is December 2020.
void TestPayPeriod::monthOutsideTheYearIsCarried()
{
    QCOMPARE(PayPeriod::CALC_START_DATE(2020, 13, "20"), QDate(2020, 12, 21));
    QCOMPARE(PayPeriod::CALC_END_DATE(2020, 13, "20"), QDate(2021, 1, 20));
    QCOMPARE(PayPeriod::CALC_END_DATE(2021, 0, PayPeriod::EndOfMonth), QDate(2020, 12, 31));
}

void TestPayPeriod::monthContaining_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("shimebi");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");

    QTest::newRow("end of month") << QDate(2021, 3, 31) << PayPeriod::EndOfMonth << 2021 << 3;
    QTest::newRow("20: the 20th stays") << QDate(2021, 3, 20) << "20" << 2021 << 3;
    QTest::newRow("20: the 21st is next month") << QDate(2021, 3, 21) << "20" << 2021 << 4;
    QTest::newRow("20: the 25th of December is January") << QDate(2021, 12, 25) << "20" << 2022 << 1;
    QTest::newRow("1: January 2nd is February") << QDate(2021, 1, 2) << "1" << 2021 << 2;
    QTest::newRow("1: December 2nd is next January") << QDate(2020, 12, 2) << "1" << 2021 << 1;
    QTest::newRow("30: March 1st is March") << QDate(2021, 3, 1) << "30" << 2021 << 3;
    // January closes on the 30th, so the 31st already belongs to February, whose period runs from
    // 31 January to 28 February.
    QTest::newRow("30: January 31st is February") << QDate(2021, 1, 31) << "30" << 2021 << 2;
    QTest::newRow("29: leap day is February") << QDate(2020, 2, 29) << "29" << 2020 << 2;
    // An invalid day belongs to no month; year 0 and month 0 are the result that callers can
    // recognise it by.
    QTest::newRow("invalid day") << QDate() << "20" << 0 << 0;
}

void TestPayPeriod::monthContaining()
{
    QFETCH(QDate, day);
    QFETCH(QString, shimebi);
    QFETCH(int, year);
    QFETCH(int, month);
    const PayPeriod::YearMonth found = PayPeriod::monthContaining(day, shimebi);
    QCOMPARE(found.year, year);
    QCOMPARE(found.month, month);
}

void TestPayPeriod::everyDayLiesInTheMonthFound_data()
{
    QTest::addColumn<QString>("shimebi");
    for (const QString &day : everyClosingDay())
        QTest::newRow(day.toUtf8()) << day;
    // Not a closing day, so it must act as the end of the month in monthContaining as well as in
    // the two CALC functions; if they read it differently, days would fall outside their period.
    QTest::newRow("invalid") << QStringLiteral("abc");
}

void TestPayPeriod::everyDayLiesInTheMonthFound()
{
    QFETCH(QString, shimebi);
    // Starts a month before 2020 and ends a month after 2021, so that a leap year, a common year
    // and three turns of the year are covered, 793 days for each closing day.
    for (QDate day(2019, 12, 1); day <= QDate(2022, 1, 31); day = day.addDays(1)) {
        const PayPeriod::YearMonth ym = PayPeriod::monthContaining(day, shimebi);
        const QDate start = PayPeriod::CALC_START_DATE(ym.year, ym.month, shimebi);
        const QDate end = PayPeriod::CALC_END_DATE(ym.year, ym.month, shimebi);
        QVERIFY2(start <= day && day <= end, qPrintable(day.toString(Qt::ISODate)));
    }
}

void TestPayPeriod::neighbouringMonths()
{
    // The extra parentheses are needed: the preprocessor would otherwise take the comma inside the
    // braces as the start of a second macro argument.
    QVERIFY((PayPeriod::previousMonth(2021, 1) == PayPeriod::YearMonth{2020, 12}));
    QVERIFY((PayPeriod::previousMonth(2021, 3) == PayPeriod::YearMonth{2021, 2}));
    QVERIFY((PayPeriod::nextMonth(2021, 12) == PayPeriod::YearMonth{2022, 1}));
    QVERIFY((PayPeriod::nextMonth(2021, 3) == PayPeriod::YearMonth{2021, 4}));
}

QTEST_APPLESS_MAIN(TestPayPeriod)
#include "tst_payperiod.moc"
