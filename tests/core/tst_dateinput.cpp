/*
 * Checks how typed text becomes a date, a date text in the form yyyy/mm/dd, or a moment built from
 * a date, an hour and a minute. Rows from the _data functions feed the test of the same name, and
 * an invalid QDate or QDateTime in a row means that no value may come back. Text without a year is
 * completed from a year or from a card's date that the caller hands in. The tests share no state,
 * so their order does not matter.
 */
#include "dateinput.h"
#include "datetimes.h"

#include <QtTest>

class TestDateInput : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots through the meta-object and pairs parseDate with parseDate_data by
    // name. Renaming one of a pair alone leaves the test without its rows, and QFETCH then has
    // nothing to fetch.
    void parseDate_data();
    void parseDate();
    void getDateStr_data();
    void getDateStr();
    void getDateStrWithYearCompletesMonthAndDay();
    void monthAndDayNearestACard_data();
    void monthAndDayNearestACard();
    void parseDateTime_data();
    void parseDateTime();
};

// The year in rows without one comes from parseDate() below, which passes 2019. That is a common
// year on purpose of the "2/29" row: changing it to a leap year would make that date valid.
void TestDateInput::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");

    QTest::newRow("yyyy/mm/dd") << "2021/03/05" << QDate(2021, 3, 5);
    QTest::newRow("yyyy/m/d") << "2020/7/6" << QDate(2020, 7, 6);
    QTest::newRow("yyyy-mm-dd") << "2021-03-05" << QDate(2021, 3, 5);
    QTest::newRow("yyyy-m-d") << "2021-3-5" << QDate(2021, 3, 5);
    QTest::newRow("m/d takes the default year") << "3/5" << QDate(2019, 3, 5);
    QTest::newRow("mm-dd takes the default year") << "12-31" << QDate(2019, 12, 31);
    QTest::newRow("blanks around") << "  2021/03/05 \t" << QDate(2021, 3, 5);
    // Full-width digits and slashes, as a Japanese input method produces them, must read like
    // their ASCII forms, here with one-digit parts as well.
    QTest::newRow("full-width") << QStringLiteral("２０２１／３／５") << QDate(2021, 3, 5);
    QTest::newRow("full-width blank around")
        << QStringLiteral("\u3000２０２１／０３／０５") << QDate(2021, 3, 5);
    QTest::newRow("leap day") << "2020/02/29" << QDate(2020, 2, 29);
    QTest::newRow("February 30th") << "2021/02/30" << QDate();
    QTest::newRow("leap day of a common year") << "2021/2/29" << QDate();
    QTest::newRow("m/d impossible in the default year") << "2/29" << QDate();
    QTest::newRow("month 13") << "2021/13/01" << QDate();
    QTest::newRow("day 0") << "2021/01/00" << QDate();
    QTest::newRow("year 0") << "0000/01/01" << QDate();
    // The second separator has to repeat the first; a slash followed by a dash is no date even
    // though each is accepted by itself.
    QTest::newRow("mixed separators") << "2021/03-05" << QDate();
    QTest::newRow("two-digit year") << "21/03/05" << QDate();
    QTest::newRow("three-digit day") << "2021/03/005" << QDate();
    QTest::newRow("trailing text") << "2021/03/05x" << QDate();
    QTest::newRow("with a time") << "2021/03/05 08:00" << QDate();
    QTest::newRow("unfinished") << "2021/03/" << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("words") << QStringLiteral("明日") << QDate();
    // Unicode counts these as decimal digits too, and QChar::isDigit accepts them, so a parser
    // that relied on that test alone would fail this row. ASCII and full-width digits are the ones
    // that count here.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("٢٠٢١/٠٣/٠٥") << QDate();
}

void TestDateInput::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const auto parsed = DateInput::parseDate(text, 2019);
    // This comparison has to come first. QCOMPARE leaves the function when it fails, so below it a
    // valid expected date guarantees that parsed holds a value and may be dereferenced.
    QCOMPARE(parsed.has_value(), date.isValid());
    if (date.isValid())
        QCOMPARE(*parsed, date);
}

// These rows go through the GetDateStr overload without a year. A full date is rewritten with
// two-digit month and day; other text must come back unchanged, so that the user's typing is not
// lost.
void TestDateInput::getDateStr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    QTest::newRow("already normal") << "2021/03/05"
                                    << "2021/03/05";
    QTest::newRow("one-digit parts") << "2020/7/6"
                                     << "2020/07/06";
    QTest::newRow("dashes") << "2020-7-6"
                            << "2020/07/06";
    QTest::newRow("blanks") << " 2020/7/6 "
                            << "2020/07/06";
    QTest::newRow("full-width") << QStringLiteral("２０２０／７／６") << "2020/07/06";
    // Without a year the text does not name one day; it stays as typed.
    QTest::newRow("month and day unchanged") << "7/6"
                                             << "7/6";
    QTest::newRow("not a date unchanged") << "abc"
                                          << "abc";
    QTest::newRow("impossible day unchanged") << "2021/02/30"
                                              << "2021/02/30";
    QTest::newRow("empty unchanged") << ""
                                     << "";
    // Blanks are dropped when the text is a date, as in the "blanks" row, but a text that fails to
    // parse is returned with its blanks, not in a trimmed copy.
    QTest::newRow("blanks of a non-date kept") << " 2021/02/30 "
                                               << " 2021/02/30 ";
}

void TestDateInput::getDateStr()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(DateInput::GetDateStr(text), result);
}

void TestDateInput::getDateStrWithYearCompletesMonthAndDay()
{
    // The year fills a gap and never overrides: "7/6" becomes 2021/07/06, while "2020/7/6" keeps
    // 2020 although 2021 is passed. "2/29" does not exist in 2021 and so stays as typed.
    QCOMPARE(DateInput::GetDateStr(QStringLiteral("7/6"), 2021), QStringLiteral("2021/07/06"));
    QCOMPARE(DateInput::GetDateStr(QStringLiteral("2020/7/6"), 2021), QStringLiteral("2020/07/06"));
    QCOMPARE(DateInput::GetDateStr(QStringLiteral("2/29"), 2021), QStringLiteral("2/29"));
}

// With a card's date in place of a year, the month and day are placed in the year that brings them
// closest to the card. For a card of 2020/12/31, "1/1" is 365 days back in 2020 but one day ahead
// in 2021, so 2021 wins.
void TestDateInput::monthAndDayNearestACard_data()
{
    QTest::addColumn<QDate>("card");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("New Year's Eve, left on New Year's Day")
        << QDate(2020, 12, 31) << "1/1" << QDate(2021, 1, 1);
    QTest::newRow("New Year's Day, came on New Year's Eve")
        << QDate(2021, 1, 1) << "12/31" << QDate(2020, 12, 31);
    QTest::newRow("same year") << QDate(2021, 7, 6) << "7/7" << QDate(2021, 7, 7);
    // Close to the tipping point: from 2021/06/30 it is 180 days back to 2021/01/01 and 185 days
    // on to 2022/01/01, so the card's own year still wins.
    QTest::newRow("half a year away stays in the year") << QDate(2021, 6, 30) << "1/1" << QDate(2021, 1, 1);
    QTest::newRow("full-width") << QDate(2020, 12, 31) << QStringLiteral("１／２") << QDate(2021, 1, 2);
    // 2021/1/1 would be just one day from the card, yet a typed year is not moved.
    QTest::newRow("a year given is kept") << QDate(2020, 12, 31) << "2020/1/1" << QDate(2020, 1, 1);
    // Neither 2019 nor 2021 has a 29 February, so the search has to pass over years in which the
    // day does not exist.
    QTest::newRow("29 February of the nearest leap year")
        << QDate(2020, 12, 31) << "2/29" << QDate(2020, 2, 29);
    QTest::newRow("no such day") << QDate(2021, 12, 31) << "2/30" << QDate();
}

// Sends one text through parseDate, GetDateStr and parseDateTime with the same card, so that the
// three cannot settle on different years.
void TestDateInput::monthAndDayNearestACard()
{
    QFETCH(QDate, card);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const auto parsed = DateInput::parseDate(text, card);
    // value_or turns a missing result into an invalid QDate, which equals the invalid date of the
    // row; one comparison covers both outcomes.
    QCOMPARE(parsed.value_or(QDate()), date);
    QCOMPARE(DateInput::GetDateStr(text, card), date.isValid() ? DateTimes::dateText(date) : text);
    // The time is fixed and valid, so whether a moment comes back depends on the date alone.
    const auto when = DateInput::parseDateTime(text, QStringLiteral("06"), QStringLiteral("30"), card);
    QCOMPARE(when.has_value(), date.isValid());
    if (when)
        QCOMPARE(*when, DateTimes::make(date, QTime(6, 30)));
}

void TestDateInput::parseDateTime_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("minute");
    QTest::addColumn<QDateTime>("value");

    const QDate day(2021, 3, 5);
    QTest::newRow("date and time") << "2021/03/05"
                                   << "08"
                                   << "30" << DateTimes::make(day, QTime(8, 30));
    // Midnight is a real time and must give a value; "00" is not the same as the empty text of a
    // list without a selection further down.
    QTest::newRow("lists untouched") << "2021/03/05"
                                     << "00"
                                     << "00" << DateTimes::make(day);
    QTest::newRow("last minute") << "2021/03/05"
                                 << "23"
                                 << "59" << DateTimes::make(day, QTime(23, 59));
    QTest::newRow("short date form") << "2021/3/5"
                                     << "08"
                                     << "30" << DateTimes::make(day, QTime(8, 30));
    // The year 2020 comes from the call in parseDateTime() below.
    QTest::newRow("month and day") << "3/5"
                                   << "17"
                                   << "00" << DateTimes::make(QDate(2020, 3, 5), QTime(17, 0));
    QTest::newRow("empty date") << ""
                                << "08"
                                << "30" << QDateTime();
    QTest::newRow("unfinished date") << "2021/03/"
                                     << "08"
                                     << "30" << QDateTime();
    QTest::newRow("impossible date") << "2021/02/30"
                                     << "08"
                                     << "30" << QDateTime();
    QTest::newRow("hour without selection") << "2021/03/05"
                                            << ""
                                            << "30" << QDateTime();
    QTest::newRow("minute without selection") << "2021/03/05"
                                              << "08"
                                              << "" << QDateTime();
    QTest::newRow("hour 24") << "2021/03/05"
                             << "24"
                             << "00" << QDateTime();
    QTest::newRow("minute 60") << "2021/03/05"
                               << "08"
                               << "60" << QDateTime();
    // Hour and minute need two digits each, unlike month and day, which may have one.
    QTest::newRow("one-digit hour") << "2021/03/05"
                                    << "8"
                                    << "30" << QDateTime();
    // Two characters long and a number to QString::toInt, which accepts a sign, so checking the
    // length and converting is not enough to refuse it.
    QTest::newRow("signed hour") << "2021/03/05"
                                 << "+8"
                                 << "30" << QDateTime();
    // Full-width digits are accepted in the date but not in the hour or minute.
    QTest::newRow("full-width minute") << "2021/03/05"
                                       << "08" << QStringLiteral("３０") << QDateTime();
}

void TestDateInput::parseDateTime()
{
    QFETCH(QString, date);
    QFETCH(QString, hour);
    QFETCH(QString, minute);
    QFETCH(QDateTime, value);
    const auto parsed = DateInput::parseDateTime(date, hour, minute, 2020);
    QCOMPARE(parsed.has_value(), value.isValid());
    if (value.isValid()) {
        QCOMPARE(*parsed, value);
        // Just an hour and a minute are passed in, so the seconds of the result must be zero and
        // not those of the current time.
        QCOMPARE(parsed->time().second(), 0);
    }
}

QTEST_APPLESS_MAIN(TestDateInput)
#include "tst_dateinput.moc"
