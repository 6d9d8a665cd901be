/*
 * Fills the card-sheet template with generated months of time cards, saves the workbooks and
 * checks what other readers find in them. makeSheet builds the data, writeSheet passes it to
 * writeClockLogSheet, and initTestCase keeps one read-back result for each pairing of 31 or 28
 * days with decimal or hours-and-minutes display. Later tests rebuild the same cards with
 * makeSheet and compare, so it has to give equal cards on each call. Further tests cover a
 * template in the 1904 date system, a conversion by LibreOffice, one card too many and the time a
 * write takes.
 */
#include "clocklogsheet.h"
#include "datetimes.h"
#include "olecontainer.h"
#include "xlserror.h"
#include "xlsreadback.h"
#include "xlstemplateworkbook.h"

#include "testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <cmath>

namespace {

// Selects the decimal display in ClockLogSheet::displayMode. It has to differ from HoursMinutes,
// because the mode is half of the key of m_outputs.
constexpr int Decimal = 10;
constexpr int HoursMinutes = ClockLogSheet::HoursAndMinutes;

// The tests run on the application's own print template, so the row and column numbers below are
// tied to its layout and must move with it.
QString templatePath()
{
    return TestEnvironment::sourceDir() + QStringLiteral("/print/clocklog.xls");
}

// Independent of the writer: a duration in hours to whole hours and minutes, the hours
// truncated and the minutes rounded half away from zero after rounding to 1/10000 hour.
std::pair<int, int> hoursMinutes(double hours)
{
    // Rounding to four decimals comes first: 0.99999 hours becomes 1.0 here and gives 1:00, with
    // no minutes left over.
    const double w = std::nearbyint(hours * 10000.0) / 10000.0;
    int h = int(w);
    int m = int(std::lround((w - h) * 60.0));
    // 0.9999 hours gives h = 0 and 59.994 minutes, which round to 60. The carry turns that 0:60
    // into 1:00.
    if (m == 60) {
        ++h;
        m = 0;
    }
    return {h, m};
}

// Rounds to ten-thousandths of an hour, the precision the decimal sheet works with: 9 hours 10
// minutes are 9.16666... and become 9.1667.
double fixed4(double hours)
{
    return std::nearbyint(hours * 10000.0) / 10000.0;
}

// Excel's date serial in the 1900 system: whole days since 1899-12-30 plus the elapsed part of the
// day. 2020-07-01 9:05 is 44013 + 545/1440, about 44013.3785.
double serialOf(const QDateTime &value)
{
    return double(QDate(1899, 12, 30).daysTo(value.date())) +
           value.time().msecsSinceStartOfDay() / 86400000.0;
}

// A month of cards: weekends without times, a night shift, a card with an arrival only,
// breaks whose minutes round and carry.
ClockLogSheet makeSheet(int days, int mode)
{
    ClockLogSheet sheet;
    sheet.employee = QStringLiteral("001. 山田 太郎");
    // Just two months are built: 31 days give July 2020, any other count gives February 2021. A
    // count other than 31 or 28 would run out of step with its month.
    sheet.year = days == 31 ? 2020 : 2021;
    sheet.month = days == 31 ? 7 : 2;
    sheet.displayMode = mode;
    const QDate first(sheet.year, sheet.month, 1);
    for (int i = 0; i < days; ++i) {
        ClockLogSheetCard card;
        card.date = first.addDays(i);
        card.weekday = DateTimes::weekdayName(card.date);
        const int day = i + 1;
        // Qt counts Monday as 1, so 6 and 7 are Saturday and Sunday.
        const bool weekend = card.date.dayOfWeek() >= 6;
        if (!weekend) {
            // The times vary with the day: arrival at 9:00, 9:05 or 9:10, departure from 18:00 to
            // 18:45 in quarter hours. Day 1 works 9:05 to 18:15, day 3 works 9:00 to 18:45.
            card.in = DateTimes::make(card.date, QTime(9, 0).addSecs(60 * 5 * (day % 3)));
            card.out = DateTimes::make(card.date, QTime(18, 0).addSecs(60 * 15 * (day % 4)));
            card.breakHours = 1.0;
        }
        if (day == 3)
            card.breakHours = 1.5;
        // Days 6 and 13 are Mondays in July 2020 but Saturdays in February 2021. In February they
        // therefore give cards with a break and no times, where the break is shown but no actual
        // time is.
        if (day == 6)
            card.breakHours = 0.75;
        if (day == 13)
            card.breakHours = 0.1667;
        if (day == 15)
            card.breakHours = 0.9999; // 59.994 minutes: shown as 1:00
        // The departure carries the date of the next day, so departure minus arrival stays
        // positive: 8 hours less the break of 0.5 give 7.5.
        if (day == 8) {
            card.in = DateTimes::make(card.date, QTime(22, 0));
            card.out = DateTimes::make(card.date.addDays(1), QTime(6, 0));
            card.breakHours = 0.5;
        }
        // Runs after the weekday values were set and takes two of them away again. Without a
        // departure the block below adds no actual time for this day.
        if (day == 10) {
            card.in = DateTimes::make(card.date, QTime(8, 55));
            card.out.reset();
            card.breakHours.reset();
        }
        // An actual time exists only when both times do, and the tests rely on this when they
        // dereference in and out after checking actualHours.
        if (card.in && card.out) {
            const double work = (serialOf(*card.out) - serialOf(*card.in)) * 24.0;
            // Both terms are rounded before the subtraction. Day 1: 9.1667 - 1.0 = 8.1667 hours.
            card.actualHours = fixed4(work) - fixed4(card.breakHours.value_or(0));
            sheet.totalActualHours += *card.actualHours;
        }
        if (day == 2)
            card.remark = QStringLiteral("遅刻 (電車遅延)");
        // The comma and the quotes make the CSV export in libreOfficeShowsTheValues quote this
        // field and double the quotes inside it.
        if (day == 4)
            card.remark = QStringLiteral("含む,カンマと\"引用符\"");
        sheet.cards.push_back(card);
    }
    return sheet;
}

// Opens the template afresh for each sheet, so nothing from an earlier sheet is left in the book.
// Exceptions are not caught here and reach the calling test.
QString writeSheet(const ClockLogSheet &sheet, const QString &path, const QString &source = templatePath())
{
    XlsTemplateWorkbook book = XlsTemplateWorkbook::open(source);
    writeClockLogSheet(book, sheet);
    book.save(path);
    return path;
}

QString modeName(int mode)
{
    return mode == HoursMinutes ? QStringLiteral("hm") : QStringLiteral("dec");
}

} // namespace

// Qt Test calls initTestCase first and skips the other slots if it fails. A slot ending in _data
// supplies the rows for the slot of the same name.
class TestClockLogSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hoursAndMinutesSerial_data();
    void hoursAndMinutesSerial();
    void cardRows_data();
    void cardRows();
    void headingAndTotal_data();
    void headingAndTotal();
    void rowsAfterTheLastCardKeepTheTemplate_data();
    void rowsAfterTheLastCardKeepTheTemplate();
    void tooManyCardsAreRefused();
    void dateSystem1904();
    void libreOfficeShowsTheValues();
    void writingIsQuick();

private:
    // Gives names such as card-31-dec.xls. initTestCase writes to these paths and
    // libreOfficeShowsTheValues finds the files again through them, so they must stay in place
    // between the tests.
    QString outputPath(int days, int mode) const
    {
        return m_dir.filePath(QStringLiteral("card-%1-%2.xls").arg(days).arg(modeName(mode)));
    }

    QTemporaryDir m_dir;
    // The untouched template as the reader sees it, the yardstick for cells that the writer must
    // leave alone.
    XlsReadBack m_template;
    // Filled in initTestCase. The tests look up with at(), which throws for an unknown key where
    // operator[] would add an empty result.
    std::map<std::pair<int, int>, XlsReadBack> m_outputs; // (days, mode)
};

void TestClockLogSheet::initTestCase()
{
    TestEnvironment::isolate();
    QVERIFY(m_dir.isValid());
    // A missing reader is a failure and not a skip, because m_outputs could not be filled without
    // it.
    if (XlsReadBack::python().isEmpty())
        QFAIL("python3 with xlrd is needed to read the written files back (Debian: python3-xlrd)");
    m_template = XlsReadBack::read(templatePath());
    QVERIFY2(m_template.isValid(), qPrintable(m_template.error()));
    for (const int days : {31, 28}) {
        for (const int mode : {Decimal, HoursMinutes}) {
            const QString path = writeSheet(makeSheet(days, mode), outputPath(days, mode));
            XlsReadBack readBack = XlsReadBack::read(path);
            QVERIFY2(readBack.isValid(), qPrintable(readBack.error()));
            // The file structure is checked before the result is stored, so the later tests can
            // concentrate on cell contents.
            QVERIFY2(readBack.problems().isEmpty(), qPrintable(readBack.problems().join(QLatin1Char('\n'))));
            m_outputs[{days, mode}] = readBack;
        }
    }
}

void TestClockLogSheet::hoursAndMinutesSerial_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<int>("minutes"); // the time of day written, in minutes

    QTest::newRow("1.5 is 1:30") << 1.5 << 90;
    QTest::newRow("0.75 is 0:45") << 0.75 << 45;
    QTest::newRow("0.1667 is 0:10") << 0.1667 << 10;
    QTest::newRow("0.9999 carries to 1:00") << 0.9999 << 60;
    QTest::newRow("0.99999 rounds to 1:00") << 0.99999 << 60;
    // The limit of half a minute lies between this row and the next: 0.0083 * 60 = 0.498 rounds
    // down to 0, 0.0084 * 60 = 0.504 rounds up to 1.
    QTest::newRow("0.0083 is 0:00") << 0.0083 << 0;
    QTest::newRow("0.0084 is 0:01") << 0.0084 << 1;
    QTest::newRow("8 is 8:00") << 8.0 << 480;
    QTest::newRow("0 is 0:00") << 0.0 << 0;
    // Durations are not wrapped at midnight: 25:15 is 1515 minutes, a serial above 1.
    QTest::newRow("25.25 is 25:15") << 25.25 << 25 * 60 + 15;
    QTest::newRow("-0.25 is -0:15") << -0.25 << -15;
}

void TestClockLogSheet::hoursAndMinutesSerial()
{
    QFETCH(double, hours);
    QFETCH(int, minutes);
    // The leading :: reaches the function under test, since inside the class the plain name means
    // this slot. QCOMPARE allows doubles a tiny relative difference, but an expected 0 has to be
    // met exactly.
    QCOMPARE(::hoursAndMinutesSerial(hours), minutes / 1440.0);
}

// Makes one row per card, 118 in total, so that a failure names the month, the mode and the day.
void TestClockLogSheet::cardRows_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("index"); // of the card
    for (const int days : {31, 28}) {
        for (const int mode : {Decimal, HoursMinutes}) {
            for (int i = 0; i < days; ++i) {
                QTest::addRow("%d days, %s, card %d", days, qPrintable(modeName(mode)), i + 1)
                    << days << mode << i;
            }
        }
    }
}

void TestClockLogSheet::cardRows()
{
    QFETCH(int, days);
    QFETCH(int, mode);
    QFETCH(int, index);
    const XlsReadBack &out = m_outputs.at({days, mode});
    const ClockLogSheetCard card = makeSheet(days, mode).cards.at(size_t(index));
    // Rows count from 0 in the reader and from 1 in formulas: the first card has row = 4 and n =
    // 5.
    const int row = 4 + index;
    const int n = row + 1;
    auto cell = [&](int column) { return out.cell(0, row, column); };
    auto type = [&](int column) { return cell(column).value(QStringLiteral("type")).toInt(); };
    auto number = [&](int column) { return cell(column).value(QStringLiteral("value")).toDouble(); };
    auto format = [&](int column) { return cell(column).value(QStringLiteral("format")).toString(); };
    // Cell types as xlrd numbers them. It reports a numeric cell as a date when the cell has a
    // date or time format, so these checks depend on the format as well as on the value.
    constexpr int Date = 3, Number = 2, Text = 1, Blank = 6;

    // B: the date as a serial, shown by the template's m/d.
    QCOMPARE(type(1), Date);
    QCOMPARE(number(1), double(QDate(1899, 12, 30).daysTo(card.date)));
    QCOMPARE(format(1), QStringLiteral("m/d"));
    // C: weekday.
    QCOMPARE(type(2), Text);
    QCOMPARE(cell(2).value(QStringLiteral("value")).toString(), card.weekday);
    // D, E: full date-times, or the template's blank.
    const double in = card.in ? serialOf(*card.in) : 0.0;
    const double outTime = card.out ? serialOf(*card.out) : 0.0;
    QCOMPARE(type(3), card.in ? Date : Blank);
    QCOMPARE(type(4), card.out ? Date : Blank);
    if (card.in)
        QCOMPARE(number(3), in);
    if (card.out)
        QCOMPARE(number(4), outTime);
    QCOMPARE(format(3), QStringLiteral("h:mm"));
    QCOMPARE(format(4), QStringLiteral("h:mm"));
    // H: the remark, an empty text when there is none.
    QCOMPARE(type(7), Text);
    QCOMPARE(cell(7).value(QStringLiteral("value")).toString(), card.remark);

    if (mode == HoursMinutes) {
        QCOMPARE(format(5), QStringLiteral("[h]:mm"));
        QCOMPARE(format(6), QStringLiteral("[h]:mm"));
        double breakTime = 0;
        if (card.breakHours) {
            // The written break has whole minutes: on day 15, 0.9999 hours become 1 and 0, so F
            // holds 60/1440 of a day.
            const auto [h, m] = hoursMinutes(*card.breakHours);
            breakTime = (h * 60 + m) / 1440.0;
            QCOMPARE(type(5), Date);
            QCOMPARE(number(5), breakTime);
        } else {
            QCOMPARE(type(5), Blank);
        }
        if (card.actualHours) {
            // G holds a formula together with its stored result. Day 1: 18:15 - 9:05 - 1:00 =
            // 8:10, stored as 490/1440 of a day.
            QCOMPARE(out.formula(0, row, 6), QStringLiteral("E%1-D%1-F%1").arg(n));
            QCOMPARE(type(6), Date);
            QCOMPARE(number(6), outTime - in - breakTime);
        } else {
            QCOMPARE(out.formula(0, row, 6), QString());
            QCOMPARE(type(6), Blank);
        }
    } else {
        QCOMPARE(format(5), QStringLiteral("0.00"));
        QCOMPARE(format(6), QStringLiteral("0.00"));
        // A day without a break or an actual time stays blank, as in hours and minutes.
        QCOMPARE(type(5), card.breakHours ? Number : Blank);
        if (card.breakHours)
            QCOMPARE(number(5), fixed4(*card.breakHours));
        if (card.actualHours) {
            // xlrd prints the formula's constants as floating-point numbers, hence 24.0, 4.0 and
            // 0.0. The factor 24 turns the difference in days into hours before the break, already
            // in hours, is taken off.
            QCOMPARE(out.formula(0, row, 6),
                     QStringLiteral("IF(AND(D%1<>\"\",E%1<>\"\"),ROUND((E%1-D%1)*24.0-F%1,4.0),0.0)").arg(n));
            QCOMPARE(type(6), Number);
            // actualHours is a difference of two rounded numbers and may carry a small binary
            // remainder; rounding once more brings it to what ROUND in the formula gives.
            QCOMPARE(number(6), fixed4(*card.actualHours));
        } else {
            QCOMPARE(out.formula(0, row, 6), QString());
            QCOMPARE(type(6), Blank);
        }
    }
}

void TestClockLogSheet::headingAndTotal_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("month");
    QTest::newRow("31 days decimal") << 31 << Decimal << QStringLiteral("2020年7月");
    QTest::newRow("31 days hours and minutes") << 31 << HoursMinutes << QStringLiteral("2020年7月");
    QTest::newRow("28 days decimal") << 28 << Decimal << QStringLiteral("2021年2月");
    QTest::newRow("28 days hours and minutes") << 28 << HoursMinutes << QStringLiteral("2021年2月");
}

void TestClockLogSheet::headingAndTotal()
{
    QFETCH(int, days);
    QFETCH(int, mode);
    QFETCH(QString, month);
    const XlsReadBack &out = m_outputs.at({days, mode});
    const ClockLogSheet sheet = makeSheet(days, mode);

    QCOMPARE(out.cell(0, 2, 1).value(QStringLiteral("value")).toString(), QStringLiteral("001. 山田 太郎"));
    QCOMPARE(out.cell(0, 2, 7).value(QStringLiteral("value")).toString(), month);
    // The range spans 31 card rows in both months. Blank cells at the end of a short month add
    // nothing to the sum.
    QCOMPARE(out.formula(0, 35, 6), QStringLiteral("SUM(G5:G35)"));

    double expected = sheet.totalActualHours;
    // In this mode the cells hold days and the breaks whole minutes, so the decimal total cannot
    // serve. Day 15 loses 60 minutes here but 0.9999 hours in the decimal sheet.
    if (mode == HoursMinutes) {
        expected = 0;
        for (const ClockLogSheetCard &card : sheet.cards) {
            if (!card.actualHours)
                continue;
            const auto [h, m] = hoursMinutes(card.breakHours.value_or(0));
            expected += serialOf(*card.out) - serialOf(*card.in) - (h * 60 + m) / 1440.0;
        }
        QCOMPARE(out.cell(0, 35, 6).value(QStringLiteral("format")).toString(), QStringLiteral("[h]:mm"));
    } else {
        QCOMPARE(out.cell(0, 35, 6).value(QStringLiteral("format")).toString(), QStringLiteral("0.00"));
    }
    QVERIFY(expected > 0);
    QCOMPARE(out.cell(0, 35, 6).value(QStringLiteral("value")).toDouble(), expected);

    // Everything else the template holds is left alone: headings, labels, other sheets.
    for (const QJsonValue &value : m_template.cells(0)) {
        const QJsonObject cell = value.toObject();
        const int row = cell.value(QStringLiteral("r")).toInt();
        const int column = cell.value(QStringLiteral("c")).toInt();
        // The cells the writer may change: B3, H3, the total in G36, and B to H in the card rows.
        // With 28 cards the rows from 32 on are outside this set and have to match the template.
        const bool written = (row == 2 && (column == 1 || column == 7)) || (row == 35 && column == 6) ||
                             (row >= 4 && row < 4 + days && column >= 1 && column <= 7);
        if (written)
            continue;
        const QJsonObject now = out.cell(0, row, column);
        QCOMPARE(now.value(QStringLiteral("type")), cell.value(QStringLiteral("type")));
        QCOMPARE(now.value(QStringLiteral("value")), cell.value(QStringLiteral("value")));
        QCOMPARE(now.value(QStringLiteral("xf")), cell.value(QStringLiteral("xf")));
    }
    QCOMPARE(out.json().value(QStringLiteral("cells")).toArray().at(1),
             m_template.json().value(QStringLiteral("cells")).toArray().at(1));
}

void TestClockLogSheet::rowsAfterTheLastCardKeepTheTemplate_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("decimal") << Decimal;
    QTest::newRow("hours and minutes") << HoursMinutes;
}

void TestClockLogSheet::rowsAfterTheLastCardKeepTheTemplate()
{
    QFETCH(int, mode);
    const XlsReadBack &out = m_outputs.at({28, mode});
    // 28 cards fill the rows 4 to 31, counted from 0, which leaves 32 to 34 as unused card rows
    // above the total in row 35.
    for (int row = 32; row <= 34; ++row) {
        for (int column = 1; column <= 7; ++column) {
            const QJsonObject before = m_template.cell(0, row, column);
            const QJsonObject after = out.cell(0, row, column);
            QCOMPARE(after.value(QStringLiteral("type")).toInt(), 6);
            QCOMPARE(after.value(QStringLiteral("xf")), before.value(QStringLiteral("xf")));
            QCOMPARE(out.formula(0, row, column), QString());
        }
    }
    // Row 32 is the last card's.
    QCOMPARE(out.cell(0, 31, 1).value(QStringLiteral("value")).toDouble(),
             double(QDate(1899, 12, 30).daysTo(QDate(2021, 2, 28))));
}

void TestClockLogSheet::tooManyCardsAreRefused()
{
    ClockLogSheet sheet = makeSheet(31, Decimal);
    // The 32nd card would fall on row 4 + 31 = 35, which belongs to the total.
    sheet.cards.push_back(sheet.cards.back());
    XlsTemplateWorkbook book = XlsTemplateWorkbook::open(templatePath());
    QVERIFY_THROWS_EXCEPTION(XlsError, writeClockLogSheet(book, sheet));
}

void TestClockLogSheet::dateSystem1904()
{
    // The template with its DATEMODE record switched to the 1904 date system.
    QByteArray stream = OleContainer::read(templatePath()).child("Workbook")->data;
    qsizetype pos = 0;
    bool patched = false;
    // Walks the BIFF records, each a two-byte type and a two-byte length, low byte first, followed
    // by that many bytes of data. The loop condition keeps the four header bytes inside the
    // stream.
    while (pos + 4 <= stream.size()) {
        const int type = quint8(stream[pos]) | (quint8(stream[pos + 1]) << 8);
        const int size = quint8(stream[pos + 2]) | (quint8(stream[pos + 3]) << 8);
        if (type == 0x0022) {
            // The flag is the first byte after the four-byte record header. Its size does not
            // change, so the positions stored elsewhere in the stream stay valid.
            stream[pos + 4] = 1;
            patched = true;
            break;
        }
        pos += 4 + size;
    }
    QVERIFY(patched);
    const QString source = m_dir.filePath(QStringLiteral("template1904.xls"));
    gsf_init();
    GsfOutput *sink = gsf_output_stdio_new(QFile::encodeName(source).constData(), nullptr);
    QVERIFY(sink);
    GsfOutfile *ole = gsf_outfile_msole_new(sink);
    GsfOutput *child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    gsf_output_write(child, size_t(stream.size()), reinterpret_cast<const guint8 *>(stream.constData()));
    // The child stream has to be closed before the compound file, which in turn is closed before
    // its references are dropped.
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    g_object_unref(sink);

    const ClockLogSheet sheet = makeSheet(31, HoursMinutes);
    const QString path = writeSheet(sheet, m_dir.filePath(QStringLiteral("card1904.xls")), source);
    const XlsReadBack out = XlsReadBack::read(path);
    QVERIFY2(out.isValid(), qPrintable(out.error()));
    QCOMPARE(out.json().value(QStringLiteral("datemode")).toInt(), 1);
    const ClockLogSheetCard &card = sheet.cards.front();
    QCOMPARE(out.cell(0, 4, 1).value(QStringLiteral("value")).toDouble(),
             double(QDate(1904, 1, 1).daysTo(card.date)));
    // 1899-12-30 and 1904-01-01 are 1462 days apart, so the same moment has a serial smaller by
    // 1462 in the 1904 system.
    QCOMPARE(out.cell(0, 4, 3).value(QStringLiteral("value")).toDouble(), serialOf(*card.in) - 1462);
    // Differences of date-times do not depend on the date system.
    QCOMPARE(out.cell(0, 4, 6).value(QStringLiteral("value")).toDouble(),
             m_outputs.at({31, HoursMinutes}).cell(0, 4, 6).value(QStringLiteral("value")).toDouble());
}

void TestClockLogSheet::libreOfficeShowsTheValues()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice is not installed (Debian: libreoffice-calc-nogui)");

    QTemporaryDir work;
    QVERIFY(work.isValid());
    // A profile of its own inside the temporary folder keeps the conversion apart from the user's
    // LibreOffice settings and from an instance already running.
    const QString profile = QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString();
    auto convert = [&](const QString &filter, const QStringList &files) {
        QProcess process;
        // Error output is merged into standard output, so the readAll() below can show it when the
        // exit code is not 0.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=") + profile,
                                           QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                           filter, QStringLiteral("--outdir"), work.path()} +
                                   files);
        QVERIFY2(process.waitForFinished(180000), "soffice did not finish");
        QVERIFY2(process.exitCode() == 0, process.readAll().constData());
    };
    const QString decimal = outputPath(31, Decimal);
    const QString hoursMinutesFile = outputPath(31, HoursMinutes);
    convert(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"),
            {decimal, hoursMinutesFile});
    convert(QStringLiteral("fods"), {decimal});

    // Finds the CSV by the base name of the source: card-31-dec.xls becomes card-31-dec.csv. If it
    // cannot be opened the list is empty, and the size checks below end the test before at() is
    // used.
    auto lines = [&](const QString &source) {
        QFile file(work.filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".csv")));
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    };
    const QStringList dec = lines(decimal);
    const QStringList hm = lines(hoursMinutesFile);
    // Line i of the CSV is row i counted from 0, so 36 lines are needed to reach the total at
    // index 35.
    QVERIFY(dec.size() >= 36);
    QVERIFY(hm.size() >= 36);

    // 2020-07-01 is a Wednesday; day 1 works 9:05 to 18:15 with a one-hour break.
    QCOMPARE(dec.at(2), QStringLiteral("社員,001. 山田 太郎,,,,,対象月,2020年7月"));
    QCOMPARE(dec.at(3), QStringLiteral(",日付,曜日,出勤時刻,退勤時刻,休憩時間,実動時間,備考"));
    QCOMPARE(dec.at(4), QStringLiteral(",7/1,水,9:05,18:15,1.00,8.17,"));
    QCOMPARE(hm.at(4), QStringLiteral(",7/1,水,9:05,18:15,1:00,8:10,"));
    // Day 3: break 1.5 hours shown as 1:30.
    QCOMPARE(hm.at(6), QStringLiteral(",7/3,金,9:00,18:45,1:30,8:15,"));
    // Day 4, a Saturday: no times, blank in both modes; a remark with a comma and quotes.
    QCOMPARE(dec.at(7), QStringLiteral(",7/4,土,,,,,\"含む,カンマと\"\"引用符\"\"\""));
    QCOMPARE(hm.at(7), QStringLiteral(",7/4,土,,,,,\"含む,カンマと\"\"引用符\"\"\""));
    // Day 8, a night shift into the next day.
    QCOMPARE(hm.at(11), QStringLiteral(",7/8,水,22:00,6:00,0:30,7:30,"));
    QCOMPARE(dec.at(11), QStringLiteral(",7/8,水,22:00,6:00,0.50,7.50,"));
    // Day 10: arrival only.
    QCOMPARE(hm.at(13), QStringLiteral(",7/10,金,8:55,,,,"));
    QCOMPARE(dec.at(13), QStringLiteral(",7/10,金,8:55,,,,"));
    // Day 15: a break of 0.9999 hours shows as 1:00.
    QCOMPARE(hm.at(18), QStringLiteral(",7/15,水,9:00,18:45,1:00,8:45,"));

    // The totals as the sheet computes them.
    const ClockLogSheet sheet = makeSheet(31, Decimal);
    QCOMPARE(dec.at(35), QStringLiteral(",,,,,合計,%1,").arg(sheet.totalActualHours, 0, 'f', 2));
    int minutes = 0;
    for (const ClockLogSheetCard &card : sheet.cards) {
        if (!card.actualHours)
            continue;
        const auto [h, m] = hoursMinutes(card.breakHours.value_or(0));
        // Adds up whole minutes for each card, since the sheet subtracts breaks of whole minutes.
        // lround removes the floating-point remainder of the serials.
        minutes += int(std::lround((serialOf(*card.out) - serialOf(*card.in)) * 1440.0)) - (h * 60 + m);
    }
    QCOMPARE(hm.at(35),
             QStringLiteral(",,,,,合計,%1:%2,").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')));

    // LibreOffice reads the row formula as written, parentheses included.
    QFile fods(work.filePath(QFileInfo(decimal).completeBaseName() + QStringLiteral(".fods")));
    QVERIFY(fods.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&fods);
    QStringList formulas;
    QMap<QString, QString> values; // row formula -> the value LibreOffice computed for it
    // Collects the formulas from the flat XML export. Each card's formula names its own row, so it
    // can serve as the key for its value.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            const QStringView formula = xml.attributes().value(QStringLiteral("table:formula"));
            if (!formula.isEmpty()) {
                formulas << formula.toString();
                values.insert(formula.toString(),
                              xml.attributes().value(QStringLiteral("office:value")).toString());
            }
        }
    }
    // The recalculated actual time is exact: the night shift of day 8 (row 12) is 7.5, not
    // 7.4999999999, and every row is a whole number of ten-thousandths.
    QCOMPARE(values.value(QStringLiteral(
                 "of:=IF(AND(([.D12]<>\"\");([.E12]<>\"\"));ROUND(([.E12]-[.D12])*24-[.F12];4);0)")),
             QStringLiteral("7.5"));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!it.key().contains(QStringLiteral("ROUND")))
            continue;
        const double v = it.value().toDouble();
        QCOMPARE(std::round(v * 10000) / 10000, v);
    }
    // Row 5 is the first card and row 35 the last one; July 31 is a Friday and so has an actual
    // time.
    QVERIFY(formulas.contains(
        QStringLiteral("of:=IF(AND(([.D5]<>\"\");([.E5]<>\"\"));ROUND(([.E5]-[.D5])*24-[.F5];4);0)")));
    QVERIFY(formulas.contains(
        QStringLiteral("of:=IF(AND(([.D35]<>\"\");([.E35]<>\"\"));ROUND(([.E35]-[.D35])*24-[.F35];4);0)")));
    QVERIFY(formulas.contains(QStringLiteral("of:=SUM([.G5:.G35])")));
}

void TestClockLogSheet::writingIsQuick()
{
    const ClockLogSheet sheet = makeSheet(31, HoursMinutes);
    const QString path = m_dir.filePath(QStringLiteral("timing.xls"));
    constexpr int Runs = 20;
    QElapsedTimer timer;
    timer.start();
    // Each run opens the template, fills it and saves over the same file. Building the sheet lies
    // outside the measured time.
    for (int i = 0; i < Runs; ++i)
        writeSheet(sheet, path);
    const double average = double(timer.nsecsElapsed()) / Runs / 1e6;
    qInfo("open, fill and save a 31-day card sheet: %.2f ms on average", average);
    QVERIFY(average < 500);
}

// Creates main() with a QCoreApplication, so no display is needed. The moc file has to be included
// after the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestClockLogSheet)
#include "tst_xlsclocklogsheet.moc"
