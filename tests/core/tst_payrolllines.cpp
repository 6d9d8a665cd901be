/*
 * Checks the monthly payroll export from an employee's summed minutes to the encoded bytes. A
 * Layout decides which columns are written, in which order and under which headings, how durations
 * are notated, and whether a heading line and a text mark on the code are added. lines applies the
 * layout to the employees and encode turns the resulting lines into a file's content. Layouts are
 * also tested as stored data: as JSON text, and saved, chosen and removed through a settings file.
 */
#include "clocklogerror.h"
#include "payrolllayouts.h"
#include "payrolllines.h"
#include "settingsstore.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace PayrollLines;

Q_DECLARE_METATYPE(PayrollLines::Notation)

namespace {

// 44 h 10 min of work, 4 h 10 min of it overtime, 7 h of night, 8 h on the statutory rest
// day and 4 h on a company rest day, over seven days.
Employee yamada()
{
    Employee e;
    e.code = QStringLiteral("0001");
    e.name = QStringLiteral("山田 太郎");
    e.summary.daysArrived = 7;
    // Minutes throughout. 1920 within the limits, 250 of overtime and 480 on the statutory rest
    // day add up to the 2650 worked. The night and company rest day minutes overlap with these, so
    // adding them as well would count time twice.
    e.summary.actual = 2650;
    e.summary.withinLimits = 1920;
    e.summary.overtime = 250;
    e.summary.night = 420;
    e.summary.legalRest = 480;
    e.summary.companyRest = 240;
    return e;
}

} // namespace

class TestPayrollLines : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives one number of minutes in the three notations: hours with two decimals, hours
    // and minutes, and plain minutes.
    void durations_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("hm");
        QTest::addColumn<QString>("whole");
        QTest::newRow("none") << 0 << "0.00"
                              << "0:00"
                              << "0";
        QTest::newRow("half an hour") << 30 << "0.50"
                                      << "0:30"
                                      << "30";
        // 10 / 60 = 0.1666…: down; 1 / 60 = 0.01666…: up; 3 / 60 = 0.05 exactly.
        QTest::newRow("ten minutes") << 10 << "0.17"
                                     << "0:10"
                                     << "10";
        QTest::newRow("one minute") << 1 << "0.02"
                                    << "0:01"
                                    << "1";
        QTest::newRow("three minutes") << 3 << "0.05"
                                       << "0:03"
                                       << "3";
        // 0.125 h would be 7.5 minutes; 7 minutes = 0.11666… and 8 = 0.1333…
        QTest::newRow("seven minutes") << 7 << "0.12"
                                       << "0:07"
                                       << "7";
        // Hours do not wrap at 24, because these are sums over a month: 7385 = 123 * 60 + 5, and 5
        // / 60 = 0.083 rounds to .08.
        QTest::newRow("past a day") << 7385 << "123.08"
                                    << "123:05"
                                    << "7385";
    }

    void durations()
    {
        QFETCH(int, minutes);
        QFETCH(QString, decimal);
        QFETCH(QString, hm);
        QFETCH(QString, whole);
        QCOMPARE(durationText(minutes, Notation::Decimal), decimal);
        QCOMPARE(durationText(minutes, Notation::HoursMinutes), hm);
        QCOMPARE(durationText(minutes, Notation::Minutes), whole);
    }

    void standardLines_data()
    {
        QTest::addColumn<Notation>("notation");
        QTest::addColumn<QString>("line");
        QTest::newRow("decimal")
            << Notation::Decimal
            << "\"'0001\",\"山田 太郎\",\"7\",\"44.17\",\"32.00\",\"4.17\",\"0.00\",\"7.00\","
               "\"8.00\",\"4.00\"";
        QTest::newRow("hm") << Notation::HoursMinutes
                            << "\"'0001\",\"山田 太郎\",\"7\",\"44:10\",\"32:00\",\"4:10\",\"0:00\",\"7:00\","
                               "\"8:00\",\"4:00\"";
        QTest::newRow("minutes") << Notation::Minutes
                                 << "\"'0001\",\"山田 太郎\",\"7\",\"2650\",\"1920\",\"250\",\"0\",\"420\","
                                    "\"480\",\"240\"";
    }

    void standardLines()
    {
        QFETCH(Notation, notation);
        QFETCH(QString, line);
        // standardLayout returns a value, so changing the notation here affects this row alone.
        Layout layout = standardLayout();
        layout.notation = notation;
        QCOMPARE(lines({yamada()}, layout),
                 QStringList({QStringLiteral("\"社員No\",\"氏名\",\"出勤日数\",\"実働時間\",\"法定内時間\","
                                             "\"時間外労働\",\"月60時間超\",\"深夜労働\",\"法定休日労働\","
                                             "\"所定休日労働\""),
                              line}));
        // Without the heading the data line must stay the same and be the only one.
        layout.header = false;
        QCOMPARE(lines({yamada()}, layout), QStringList(line));
    }

    void over60IsThePartBeyondSixtyHours()
    {
        Employee e = yamada();
        // 3675 minutes in all. The column for the part beyond 60 hours is worked out from the
        // overtime: 3675 - 3600 = 75, so 1:15 or 1.25. The overtime column keeps the full 61:15,
        // which means the two must not be added. With the 250 minutes of yamada() the part is
        // zero.
        e.summary.overtime = 60 * 60 + 75;
        QCOMPARE(field(e, Column::Overtime, Notation::HoursMinutes), QStringLiteral("61:15"));
        QCOMPARE(field(e, Column::Over60, Notation::HoursMinutes), QStringLiteral("1:15"));
        QCOMPARE(field(e, Column::Over60, Notation::Decimal), QStringLiteral("1.25"));
    }

    void chosenOrderAndHeadings()
    {
        Layout layout;
        // Headings can be typed by the user, so the second one begins with = to show that the
        // formula guard covers the heading line as well as the data.
        layout.columns = {{Column::Name, QStringLiteral("従業員名")},
                          {Column::Code, QStringLiteral("=従業員コード")},
                          {Column::Overtime, QStringLiteral("普通残業")}};
        layout.notation = Notation::Minutes;
        Employee e = yamada();
        e.name = QStringLiteral("=HYPERLINK(\"x\")");
        // The typed texts carry the text exports' formula guard; the code its text mark.
        QCOMPARE(lines({e}, layout),
                 QStringList({QStringLiteral("\"従業員名\",\"'=従業員コード\",\"普通残業\""),
                              QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\",\"'0001\",\"250\"")}));
        // The text mark keeps the leading zeros of a code like 0001 when a spreadsheet opens the
        // file. Switching it off does not switch off the formula guard: "-1" still gets its
        // apostrophe, while "0001" is then written plainly.
        layout.codeAsText = false;
        layout.header = false;
        e.code = QStringLiteral("-1");
        QCOMPARE(lines({e}, layout),
                 QStringList(QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\",\"'-1\",\"250\"")));
        e.code = QStringLiteral("0001");
        QCOMPARE(lines({e}, layout),
                 QStringList(QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\",\"0001\",\"250\"")));
    }

    void encodings()
    {
        const QStringList text = {QStringLiteral("\"社員No\""), QStringLiteral("\"'0001\"")};
        // A hex escape in a C++ literal runs on for as long as hex digits follow. The N ends \xf5
        // here; a text beginning with A to F or a digit would need the literal to be split.
        QCOMPARE(encode(text, Encoding::Windows31J), QByteArray("\"\x8e\xd0\x88\xf5No\"\r\n\"'0001\"\r\n"));
        // UTF-8 output begins with a byte order mark, once for the file and not once per line. The
        // Windows-31J output has none.
        QCOMPARE(encode(text, Encoding::Utf8),
                 QByteArray("\xef\xbb\xbf\"\xe7\xa4\xbe\xe5\x93\xa1No\"\r\n\"'0001\"\r\n"));
        // Emoji in a name: refused with the character named; UTF-8 takes it.
        const QStringList emoji = {QStringLiteral("\"山田😀\"")};
        try {
            encode(emoji, Encoding::Windows31J);
            QFAIL("encoded");
        } catch (const EncodingError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("U+1F600")), qPrintable(error.message()));
        }
        QCOMPARE(encode(emoji, Encoding::Utf8),
                 QByteArray("\xef\xbb\xbf\"\xe5\xb1\xb1\xe7\x94\xb0\xf0\x9f\x98\x80\"\r\n"));
    }

    void layoutsRoundTrip()
    {
        // Layout a is moved away from the standard one in each of its fields, so a field that is
        // not written or not read back breaks the comparison. Layout b keeps the defaults.
        Layout a = standardLayout();
        a.name = QStringLiteral("弥生向け");
        a.columns.move(1, 0);
        // After the move this is the name column. The comma and quotes in the heading check the
        // escaping in the stored text.
        a.columns[0].heading = QStringLiteral("従業員名,\"仮\"");
        a.notation = Notation::HoursMinutes;
        a.encoding = Encoding::Utf8;
        a.header = false;
        a.codeAsText = false;
        Layout b;
        b.name = QStringLiteral("b");
        b.columns = {{Column::Night, QStringLiteral("深夜")}};
        QCOMPARE(layoutsFromText(layoutsToText({a, b})), QList<Layout>({a, b}));
        // Hand-edited: an unknown column is dropped, a layout without a name or columns skipped,
        // unknown notation and encoding fall back.
        QCOMPARE(
            layoutsFromText(QStringLiteral(
                "[{\"name\":\"x\",\"columns\":[{\"column\":\"bogus\"},{\"column\":\"days\",\"heading\":"
                "\"日数\"}],"
                "\"notation\":\"roman\",\"encoding\":\"ebcdic\"},{\"name\":\"\",\"columns\":[{\"column\":"
                "\"days\"}]},{\"name\":\"y\",\"columns\":[]},7]")),
            QList<Layout>({Layout{QStringLiteral("x"), {{Column::Days, QStringLiteral("日数")}}}}));
        // Text that cannot be parsed gives an empty list and no error, so a damaged setting does
        // not stop the program.
        QVERIFY(layoutsFromText(QStringLiteral("not json")).isEmpty());
    }

    void layoutsInTheSettings()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("CLOCKLOG.conf"));
        {
            // The inner scope closes the first store before the second opens the same file, so the
            // checks after it see what was really written to disk.
            SettingsStore store(ini);
            const QList<Layout> first = PayrollLayouts::read(store);
            // With nothing saved yet, read supplies the built-in standard layout, so a caller has
            // one to offer from the start.
            QCOMPARE(first.size(), 1);
            QCOMPARE(first.first().name, QStringLiteral("標準"));
            QCOMPARE(first.first().columns, standardLayout().columns);
            Layout pca = standardLayout();
            pca.name = QStringLiteral("PCA用");
            pca.notation = Notation::Minutes;
            PayrollLayouts::save(store, pca);
            Layout freee = standardLayout();
            freee.name = QStringLiteral("freee用");
            freee.encoding = Encoding::Utf8;
            PayrollLayouts::save(store, freee);
            pca.header = false;
            // Saving under an existing name replaces that layout. Three saves therefore leave two
            // layouts, and the standard one supplied before is not stored beside them.
            PayrollLayouts::save(store, pca);
            PayrollLayouts::setLastUsed(store, QStringLiteral("PCA用"));
            QVERIFY(store.sync());
        }
        SettingsStore store(ini);
        QList<Layout> layouts = PayrollLayouts::read(store);
        QCOMPARE(layouts.size(), 2);
        QCOMPARE(PayrollLayouts::lastUsed(store), QStringLiteral("PCA用"));
        const Layout pca = PayrollLayouts::chosen(layouts, PayrollLayouts::lastUsed(store));
        QCOMPARE(pca.notation, Notation::Minutes);
        QVERIFY(!pca.header);
        // A name that is no longer there falls back to the first layout of the list. PCA用 is still
        // first, so replacing it has not moved it to the end.
        QCOMPARE(PayrollLayouts::chosen(layouts, QStringLiteral("gone")).name, QStringLiteral("PCA用"));
        QVERIFY(PayrollLayouts::remove(store, QStringLiteral("PCA用")));
        // The second removal finds nothing and says so with false.
        QVERIFY(!PayrollLayouts::remove(store, QStringLiteral("PCA用")));
        // The list is a snapshot and does not follow the store, so it has to be read again after
        // the removal.
        layouts = PayrollLayouts::read(store);
        QCOMPARE(layouts.size(), 1);
        QCOMPARE(layouts.first().encoding, Encoding::Utf8);
    }
};

QTEST_GUILESS_MAIN(TestPayrollLines)
#include "tst_payrolllines.moc"
