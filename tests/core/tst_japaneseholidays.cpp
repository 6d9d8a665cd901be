/*
 * Checks the Japanese public holidays of a year, both as computed from the law and as taken from
 * an imported list. Whole years are compared as text, so a missing, extra, misnamed or misplaced
 * day shows up in the difference. HolidayCalendar sits on top of the computed days: a year
 * contained in its imported list comes from that list, other years from the law. The CSV tests
 * cover the reading of such a list, from encoded bytes to sorted holidays or an error message.
 */
#include "cp932.h"
#include "holidaycsv.h"
#include "japaneseholidays.h"

#include <QtTest>

using JapaneseHolidays::Holiday;

namespace {

// "m/d name" lines of a year's holidays, as the tables below write them.
QString listText(const QList<Holiday> &holidays)
{
    // The lines keep the order of the list, so comparing the text also checks that the holidays
    // come sorted by date.
    QStringList lines;
    for (const Holiday &holiday : holidays)
        lines
            << QStringLiteral("%1/%2 %3").arg(holiday.date.month()).arg(holiday.date.day()).arg(holiday.name);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestJapaneseHolidays : public QObject
{
    Q_OBJECT

private slots:
    void year_data();
    void year();
    void equinox_data();
    void equinox();
    void citizensHoliday_data();
    void citizensHoliday();
    void outsideTheLaw();
    void importedYearReplacesTheLaw();
    void csv_data();
    void csv();
};

// The years are picked for their exceptions: one-off holidays, days moved for a single year, and
// rules that changed over time. The expected text holds the complete year, so a rule that fires in
// a year where it should not is caught as well.
void TestJapaneseHolidays::year_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("expected");

    // The accession: 5/1 and 10/22 by their own law, 4/30 and 5/2 between two holidays, a
    // ten-day Golden Week with the substitute of 5/6, and no emperor's birthday at all.
    QTest::newRow("2019") << 2019
                          << QStringLiteral("1/1 元日\n1/14 成人の日\n2/11 建国記念の日\n3/21 春分の日\n"
                                            "4/29 昭和の日\n4/30 国民の休日\n5/1 天皇の即位の日\n"
                                            "5/2 国民の休日\n5/3 憲法記念日\n5/4 みどりの日\n5/5 こどもの日\n"
                                            "5/6 振替休日\n7/15 海の日\n8/11 山の日\n8/12 振替休日\n"
                                            "9/16 敬老の日\n9/23 秋分の日\n10/14 体育の日\n"
                                            "10/22 即位礼正殿の儀の行われる日\n11/3 文化の日\n11/4 振替休日\n"
                                            "11/23 勤労感謝の日");
    // The Olympic year: 海の日 and スポーツの日 next to the opening, 山の日 next to the closing.
    QTest::newRow("2020") << 2020
                          << QStringLiteral("1/1 元日\n1/13 成人の日\n2/11 建国記念の日\n2/23 天皇誕生日\n"
                                            "2/24 振替休日\n3/20 春分の日\n4/29 昭和の日\n5/3 憲法記念日\n"
                                            "5/4 みどりの日\n5/5 こどもの日\n5/6 振替休日\n7/23 海の日\n"
                                            "7/24 スポーツの日\n8/10 山の日\n9/21 敬老の日\n9/22 秋分の日\n"
                                            "11/3 文化の日\n11/23 勤労感謝の日");
    // The postponed games: 山の日 on a Sunday, with its substitute on Monday.
    QTest::newRow("2021") << 2021
                          << QStringLiteral("1/1 元日\n1/11 成人の日\n2/11 建国記念の日\n2/23 天皇誕生日\n"
                                            "3/20 春分の日\n4/29 昭和の日\n5/3 憲法記念日\n5/4 みどりの日\n"
                                            "5/5 こどもの日\n7/22 海の日\n7/23 スポーツの日\n8/8 山の日\n"
                                            "8/9 振替休日\n9/20 敬老の日\n9/23 秋分の日\n11/3 文化の日\n"
                                            "11/23 勤労感謝の日");
    // 敬老の日 on 9/21 and the equinox on 9/23 make 9/22 a citizens' holiday; 5/3 on a
    // Sunday pushes its substitute past 5/4 and 5/5 to 5/6.
    QTest::newRow("2026") << 2026
                          << QStringLiteral(
                                 "1/1 元日\n1/12 成人の日\n2/11 建国記念の日\n2/23 天皇誕生日\n"
                                 "3/20 春分の日\n4/29 昭和の日\n5/3 憲法記念日\n5/4 みどりの日\n"
                                 "5/5 こどもの日\n5/6 振替休日\n7/20 海の日\n8/11 山の日\n"
                                 "9/21 敬老の日\n9/22 国民の休日\n9/23 秋分の日\n10/12 スポーツの日\n"
                                 "11/3 文化の日\n11/23 勤労感謝の日");
    // Before the Happy-Monday laws, and the citizens' holiday of 5/4 before 2007.
    QTest::newRow("1999") << 1999
                          << QStringLiteral(
                                 "1/1 元日\n1/15 成人の日\n2/11 建国記念の日\n3/21 春分の日\n3/22 振替休日\n"
                                 "4/29 みどりの日\n5/3 憲法記念日\n5/4 国民の休日\n5/5 こどもの日\n"
                                 "7/20 海の日\n9/15 敬老の日\n9/23 秋分の日\n10/10 体育の日\n"
                                 "10/11 振替休日\n11/3 文化の日\n11/23 勤労感謝の日\n12/23 天皇誕生日");
}

void TestJapaneseHolidays::year()
{
    QFETCH(int, year);
    QFETCH(QString, expected);
    QCOMPARE(listText(JapaneseHolidays::ofYear(year)), expected);
    // A calendar without an imported list must give exactly what the law gives.
    QCOMPARE(listText(HolidayCalendar().ofYear(year)), expected);
}

// The equinoxes move between neighbouring days: the leap day of 2024 pulls them back to 20 and 22,
// after which they drift later, to 20 and 23 in 2025 and 21 and 23 in 2027. The 1979 row has the
// latest autumn day of the table, the 24th.
void TestJapaneseHolidays::equinox_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("vernal");
    QTest::addColumn<int>("autumnal");
    // Days as the Cabinet Office published them.
    QTest::newRow("1979") << 1979 << 21 << 24;
    QTest::newRow("2000") << 2000 << 20 << 23;
    QTest::newRow("2012") << 2012 << 20 << 22;
    QTest::newRow("2023") << 2023 << 21 << 23;
    QTest::newRow("2024") << 2024 << 20 << 22;
    QTest::newRow("2025") << 2025 << 20 << 23;
    QTest::newRow("2027") << 2027 << 21 << 23;
}

void TestJapaneseHolidays::equinox()
{
    QFETCH(int, year);
    QFETCH(int, vernal);
    QFETCH(int, autumnal);
    QCOMPARE(JapaneseHolidays::vernalEquinoxDay(year), vernal);
    QCOMPARE(JapaneseHolidays::autumnalEquinoxDay(year), autumnal);
}

void TestJapaneseHolidays::citizensHoliday_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");
    // In 2009 and 2015 敬老の日 fell on Monday 9/21 and the equinox on 9/23, which leaves 9/22 as a
    // single day between two holidays.
    QTest::newRow("silver week 2009") << QDate(2009, 9, 22) << QStringLiteral("国民の休日");
    QTest::newRow("silver week 2015") << QDate(2015, 9, 22) << QStringLiteral("国民の休日");
    // A Thursday between 5/3 and 5/5. From 2007 on 5/4 is a holiday of its own, みどりの日, as the 2020
    // and 2026 rows of the year table show.
    QTest::newRow("5/4 of 2006") << QDate(2006, 5, 4) << QStringLiteral("国民の休日");
    // Before 2007 a 5/4 on Sunday stayed a Sunday, and a Monday 5/4 was the substitute of 5/3.
    QTest::newRow("5/4 of 2003 is Sunday") << QDate(2003, 5, 4) << QString();
    QTest::newRow("5/4 of 1998 is a substitute") << QDate(1998, 5, 4) << QStringLiteral("振替休日");
    QTest::newRow("a plain Tuesday") << QDate(2026, 9, 29) << QString();
    // The emperor's birthday was 12/23 until the accession of 2019 and is 2/23 from 2020, so 2019
    // has neither.
    QTest::newRow("2019/12/23 is no holiday") << QDate(2019, 12, 23) << QString();
}

void TestJapaneseHolidays::citizensHoliday()
{
    QFETCH(QDate, date);
    QFETCH(QString, name);
    // nameOf gives an empty text for a day that is no holiday, which is what the empty names in
    // the table stand for.
    QCOMPARE(HolidayCalendar().nameOf(date), name);
}

void TestJapaneseHolidays::outsideTheLaw()
{
    // A year outside the supported range gives an empty list, not an error, so a caller cannot
    // tell it from a year without holidays.
    QVERIFY(JapaneseHolidays::ofYear(1947).isEmpty());
    QVERIFY(JapaneseHolidays::ofYear(2151).isEmpty());
    // The law came into force on 20 July 1948: that year has its autumn holidays only.
    QCOMPARE(listText(JapaneseHolidays::ofYear(1948)),
             QStringLiteral("9/23 秋分の日\n11/3 文化の日\n11/23 勤労感謝の日"));
}

void TestJapaneseHolidays::importedYearReplacesTheLaw()
{
    // Both names differ from those the law gives for these days, 国民の休日 and 天皇の即位の日, so the name
    // alone shows which source answered.
    const HolidayCalendar calendar({{QDate(2019, 4, 30), QStringLiteral("休日")},
                                    {QDate(2019, 5, 1), QStringLiteral("休日（祝日扱い）")}});
    QVERIFY(calendar.isImported(2019));
    QVERIFY(!calendar.isImported(2020));
    QCOMPARE(calendar.nameOf(QDate(2019, 5, 1)), QStringLiteral("休日（祝日扱い）"));
    // The imported year is taken whole: what the list lacks is no holiday.
    QCOMPARE(calendar.nameOf(QDate(2019, 1, 1)), QString());
    // Just the two imported days, against the 22 that the law gives for 2019.
    QCOMPARE(calendar.ofYear(2019).size(), 2);
    // Other years still follow the law.
    QCOMPARE(calendar.nameOf(QDate(2020, 1, 1)), QStringLiteral("元日"));
    // Both ends are included and the range crosses from an imported year into a computed one: 4/30
    // and 5/1 come from the list and 1/1 of 2020 from the law. 4/29 is the first day of the range
    // but is missing from the list, so it does not count.
    QCOMPARE(calendar.between(QDate(2019, 4, 29), QDate(2020, 1, 1)).size(), 3);
}

// An expected list joined with | goes with an empty error, and an error with an empty list: one
// bad line refuses the whole file, including the good lines before it.
void TestJapaneseHolidays::csv_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("error");

    const QString header = QStringLiteral("国民の祝日・休日月日,国民の祝日・休日名称\r\n");
    QTest::newRow("the cabinet office's lines")
        << header + QStringLiteral("2019/4/30,休日\r\n2019/5/1,休日（祝日扱い）\r\n2020/1/1,元日\r\n")
        << QStringLiteral("2019/04/30 休日|2019/05/01 休日（祝日扱い）|2020/01/01 元日") << QString();
    // The header still ends in CR LF while the rest uses LF alone, so both line ends have to work
    // within one file. Blank lines are skipped wherever they stand.
    QTest::newRow("LF, leading zeros, quotes, blank lines")
        << header + QStringLiteral("\n2024/01/01,\"元日\"\n\n2024/1/8,成人の日\n")
        << QStringLiteral("2024/01/01 元日|2024/01/08 成人の日") << QString();
    // The result is sorted by date, whatever the order in the file.
    QTest::newRow("out of order") << header + QStringLiteral("2024/2/11,建国記念の日\r\n2024/1/1,元日\r\n")
                                  << QStringLiteral("2024/01/01 元日|2024/02/11 建国記念の日") << QString();
    // The first line is skipped only if it is a header; here it is already a holiday and must not
    // be lost.
    QTest::newRow("no header") << QStringLiteral("2024/1/1,元日\r\n") << QStringLiteral("2024/01/01 元日")
                               << QString();
    QTest::newRow("a broken line") << header + QStringLiteral("2024/1/1,元日\r\n2024/13/1,元日\r\n")
                                   << QString()
                                   << QStringLiteral("祝日ファイルの3行目を読めません。\r\n2024/13/1,元日");
    // The second entry is refused although its name is the same as the first.
    QTest::newRow("a day twice") << header + QStringLiteral("2024/1/1,元日\r\n2024/1/1,元日\r\n") << QString()
                                 << QStringLiteral("祝日ファイルの3行目の日付 2024/01/01 は2度目です。");
    // A file without a single holiday is an error; an empty result would otherwise look like a
    // successful import.
    QTest::newRow("header only") << header << QString() << QStringLiteral("祝日ファイルに祝日がありません。");
}

void TestJapaneseHolidays::csv()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(QString, error);
    // The parser takes bytes, so the text is first encoded to code page 932, and the decoding is
    // tested along with the parsing.
    const HolidayCsv::Result result = HolidayCsv::parse(Cp932::encode(text));
    QCOMPARE(result.error, error);
    QStringList lines;
    for (const Holiday &holiday : result.holidays)
        lines << holiday.date.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ') + holiday.name;
    QCOMPARE(lines.join(QLatin1Char('|')), expected);
    if (error.isEmpty())
        QVERIFY(!HolidayCsv::years(result.holidays).isEmpty());
}

QTEST_APPLESS_MAIN(TestJapaneseHolidays)
#include "tst_japaneseholidays.moc"
