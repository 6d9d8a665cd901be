/*
 * Seeds one employee's month of cards, runs the spreadsheet export on it and reads the written
 * workbooks back to compare them with values worked out here. Fixture joins a test database, an
 * open card sheet, scripted answers and an opener that only records paths. initTestCase must come
 * first: it writes one workbook for each pairing of 31 or 28 days with decimal or
 * hours-and-minutes display, and the tests of cell contents share those results read-only. The
 * tests of refusals, dialogs and failures build their own Fixture, queue the answers, call run,
 * and then check messages, stored path, opened files and what is left in the folder.
 */
#include "cardsheet.h"
#include "cardsheetworkbook.h"
#include "datetimes.h"
#include "recordset.h"
#include "settingskeys.h"
#include "smallfilesystem.h"
#include "spreadsheetexportcommand.h"
#include "testenvironment.h"
#include "testservices.h"
#include "xlsopenedchk.h"
#include "xlsreadback.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// These go into T_KAISYA.HYOJI_MODE through Fixture and also serve as keys of m_outputs, so the
// two numbers have to match what the program reads from that column.
constexpr int Decimal = 10;
constexpr int HoursMinutes = 60;
constexpr int Date = 3, Number = 2, Text = 1, Blank = 6; // xlrd's cell types

// The full message is the file's path followed directly by this text.
const QString InUse = QStringLiteral("は使用されているので作成できません。");

// One seeded card, by day of the month; every other day of the period gets a blank card from
// the card sheet.
struct Seed
{
    // The largest day seeded is 20, so the 28-day and the 31-day month hold the same cards and the
    // same total. A day beyond the end of a month would be dropped by expectedCards without
    // notice.
    int day;
    QTime in;
    // Without a departure the card is incomplete: no actual hours are expected for it, and it adds
    // nothing to the total.
    std::optional<QTime> out; // on the same day unless nextDay
    bool nextDay = false;
    // In hours. An empty value expects a blank break cell, which is not the same as a break of
    // zero.
    std::optional<double> breakHours;
    QString remark;
};

// Each card covers a case of its own: an ordinary day, a departure after midnight, a break longer
// than the work, an arrival alone, and a break that is no round fraction of an hour. The remark
// with a comma and quotes has to reach the workbook unchanged.
QList<Seed> seeds()
{
    return {
        {1, QTime(9, 0), QTime(18, 0), false, 1.0, QStringLiteral("通常")},
        {2, QTime(22, 0), QTime(6, 0), true, 0.5, QStringLiteral("夜勤, \"急ぎ\"")}, // night shift
        {3, QTime(9, 0), QTime(17, 30), false, 1.5, QString()},                      // break 1:30
        {6, QTime(9, 5), QTime(9, 50), false, 2.0, QStringLiteral("休憩超過")},      // below zero
        {7, QTime(8, 55), std::nullopt, false, std::nullopt, QStringLiteral("出勤のみ")},
        {13, QTime(9, 0), QTime(18, 0), false, 0.1667, QString()}, // 0:10
        {20, QTime(8, 30), QTime(17, 15), false, 0.75, QString()},
    };
}

// Spreadsheet date serial: whole days since 30 December 1899, with the time as a fraction of a
// day. 1 July 2020 at 9:00 gives 44013 + 0.375 = 44013.375.
double serialOf(const QDateTime &value)
{
    return double(QDate(1899, 12, 30).daysTo(value.date())) +
           value.time().msecsSinceStartOfDay() / 86400000.0;
}

// Rounds to four decimals, which removes the noise left when two large serials are subtracted. Ten
// minutes kept as 0.1667 hours stays 0.1667.
double fixed4(double hours)
{
    return std::nearbyint(hours * 10000.0) / 10000.0;
}

// Whole minutes of a break as the card sheet shows it: hours truncated, minutes rounded.
int breakMinutes(double hours)
{
    // 1.5 gives 1 hour and 30 minutes, so 90. 0.1667 gives 0 hours and 0.1667 * 60 = 10.002, which
    // rounds to 10. If the minutes round up to 60 the sum is still right, because hours and
    // minutes are added as minutes.
    const double w = fixed4(hours);
    const int h = int(w);
    return h * 60 + int(std::lround((w - h) * 60.0));
}

// What a card row should hold, worked out here from the seed and not by the program.
struct ExpectedCard
{
    QDate date;
    std::optional<QDateTime> in, out;
    // actualHours is set only when both times are there, and the tests use it as the sign that a
    // row carries a formula and counts in the total. It may be negative.
    std::optional<double> breakHours, actualHours;
    QString remark;
};

// Gives one entry for every day of the month in date order, seeded or not, so the entry at index i
// is day i + 1. cardRows depends on that to find its row.
QList<ExpectedCard> expectedCards(int year, int month)
{
    const QDate first(year, month, 1);
    QList<ExpectedCard> cards;
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        ExpectedCard card;
        card.date = QDate(year, month, day);
        for (const Seed &s : seeds()) {
            if (s.day != day)
                continue;
            card.in = DateTimes::make(card.date, s.in);
            if (s.out)
                card.out = DateTimes::make(s.nextDay ? card.date.addDays(1) : card.date, *s.out);
            // Copied as it stands, so a seed without a break stays empty here and is taken as zero
            // only in the subtraction below.
            card.breakHours = s.breakHours;
            card.remark = s.remark;
            // Span and break are rounded separately and then subtracted. Day 13 gives 9.0 - 0.1667
            // = 8.8333, and day 6 gives 0.75 - 2.0 = -1.25, which is kept below zero and lowers
            // the month's total.
            if (card.in && card.out)
                card.actualHours = fixed4((serialOf(*card.out) - serialOf(*card.in)) * 24.0) -
                                   fixed4(s.breakHours.value_or(0.0));
        }
        cards << card;
    }
    return cards;
}

QString templatePath()
{
    return TestEnvironment::sourceDir() + QStringLiteral("/print/clocklog.xls");
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file never
// compares equal to an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Replaces whatever the file held. Failure ends the whole run, because a QVERIFY in a helper would
// only return from the helper and let the test go on without its file.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write a test file");
    file.write(content);
}

// A card sheet of employee 0001 for one month, its cards seeded, and the command with an
// opener that only records what it was asked to open.
struct Fixture
{
    // The employee, the display mode and the cards are all in the database before the lookup
    // tables and the sheet are opened, so what those read is already the seeded state.
    Fixture(int year, int month, int mode)
    {
        TestDatabase &db = services.database;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        db.exec(QStringLiteral("UPDATE T_KAISYA SET HYOJI_MODE = :M"), {{QStringLiteral("M"), mode}});
        // Only seeded days are inserted. The blank days are left for the sheet to add when it
        // opens, which is why initTestCase can expect a record for each day of the month.
        for (const ExpectedCard &card : expectedCards(year, month)) {
            if (card.in)
                db.addCard(1, card.date, *card.in, card.out.value_or(QDateTime()), card.breakHours,
                           card.remark);
        }
        services.modules->DM_db_lookup.Master_Open();
        sheet = std::make_unique<CardSheet>(services.modules->DM_db_m, services.modules->DM_db_lookup);
        sheet->setYearMonth(year, month);
        // Code, full stop, space and name: the same text is later expected in the heading cell and
        // in the proposed file name.
        sheet->setEmployeeText(QStringLiteral("0001. 山田 太郎"));
    }

    // An empty result means that no path has been stored. Tests compare it after a run to see
    // whether the command remembered the file, which is expected only when the file was written.
    QString storedPath() const
    {
        return services.settingsStore->readString(SettingsKeys::FClocklog, SettingsKeys::ClockLog_XlsPath);
    }
    void run() { command.run(services, *sheet, &window); }

    // Declared before the sheet because members are destroyed in reverse order: the sheet is built
    // on the data modules owned here and has to go first.
    TestServices services;
    std::unique_ptr<CardSheet> sheet;
    QWidget window;
    QStringList opened;
    // Returning true tells the command that the file was opened. The lambda holds the fixture's
    // address, so a Fixture has to stay where it was built and must not be moved.
    SpreadsheetExportCommand command{[this](const QString &path) {
        opened << path;
        return true;
    }};
};

// Points the test services' data files at another folder for the lifetime of this object.
class DataFolderOverride final
{
public:
    // The old values are saved in the initialisers, before the body overwrites the variables. The
    // environment belongs to the whole process, so keep the object in a scope just around the code
    // that needs the other folder.
    explicit DataFolderOverride(const QString &folder)
        : m_source(qgetenv("CLOCKLOG_SOURCE_DIR")), m_binary(qgetenv("CLOCKLOG_BINARY_DIR"))
    {
        qputenv("CLOCKLOG_SOURCE_DIR", folder.toUtf8());
        qputenv("CLOCKLOG_BINARY_DIR", folder.toUtf8());
    }
    ~DataFolderOverride()
    {
        qputenv("CLOCKLOG_SOURCE_DIR", m_source);
        qputenv("CLOCKLOG_BINARY_DIR", m_binary);
    }
    Q_DISABLE_COPY_MOVE(DataFolderOverride)

private:
    QByteArray m_source, m_binary;
};

// Goes into both the output file names and the names of the test rows. Any value other than
// HoursMinutes counts as decimal.
QString modeName(int mode)
{
    return mode == HoursMinutes ? QStringLiteral("hm") : QStringLiteral("dec");
}

} // namespace

// Expectations come from expectedCards for the month that monthOf names, so a change to the seeds
// changes the written cards and the expected cells together. The worked figures in the LibreOffice
// test are fixed text and need changing by hand.
class tst_SpreadsheetExport : public QObject
{
    Q_OBJECT

private:
    // Days and mode are both in the name, so the workbooks do not overwrite each other in the
    // shared folder. The Japanese part also takes a path outside ASCII through the writer and the
    // reader.
    QString outputPath(int days, int mode) const
    {
        return m_dir.filePath(QStringLiteral("クロックログ-%1-%2.xls").arg(days).arg(modeName(mode)));
    }
    // July 2020 has 31 days and February 2021, not in a leap year, has 28. Any other count passed
    // here also gives February.
    static std::pair<int, int> monthOf(int days)
    {
        return days == 31 ? std::pair{2020, 7} : std::pair{2021, 2};
    }

    // Lives as long as the test object, since later tests copy from it or write further workbooks
    // into it. It is removed with its contents at the end.
    QTemporaryDir m_dir;
    XlsReadBack m_template;
    // Filled by initTestCase alone and read with at(), which throws for a missing key. Qt Test
    // runs no test function after initTestCase has failed, so the tests can count on every pairing
    // being there.
    std::map<std::pair<int, int>, XlsReadBack> m_outputs; // (days, mode)

private slots:
    // Each workbook is read back once and kept, so the many row tests need no further export or
    // Python run. The environment has to be set up before the first Fixture opens a database.
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QVERIFY(m_dir.isValid());
        if (XlsReadBack::python().isEmpty())
            QFAIL("python3 with xlrd is needed to read the written files back (Debian: python3-xlrd)");
        m_template = XlsReadBack::read(templatePath());
        QVERIFY2(m_template.isValid(), qPrintable(m_template.error()));

        // The four workbooks through the command, each from its own card sheet.
        for (const int days : {31, 28}) {
            for (const int mode : {Decimal, HoursMinutes}) {
                const auto [year, month] = monthOf(days);
                Fixture f(year, month, mode);
                // Confirms that the sheet has filled the unseeded days; cardRows would otherwise
                // look for rows that were never written.
                QCOMPARE(f.sheet->cards().recordCount(), days);
                const QString path = outputPath(days, mode);
                // One yes for one password question, then the path the save dialog will return.
                // Both have to be queued before run, which asks for them in the middle of its
                // work.
                f.services.passwordAnswers = {true};
                f.services.script.answerFile(path);
                QElapsedTimer timer;
                timer.start();
                f.run();
                qInfo("spreadsheet output of %d cards: %lld ms", days, timer.elapsed());
                // Success is silent. Any message at all fails here, and its text becomes the
                // failure text.
                QVERIFY2(f.services.script.messages().isEmpty(), qPrintable(f.services.script.lastMessage()));
                QCOMPARE(f.opened, QStringList{path});
                QCOMPARE(f.storedPath(), path);
                XlsReadBack readBack = XlsReadBack::read(path);
                QVERIFY2(readBack.isValid(), qPrintable(readBack.error()));
                QVERIFY2(readBack.problems().isEmpty(),
                         qPrintable(readBack.problems().join(QLatin1Char('\n'))));
                m_outputs[{days, mode}] = readBack;
            }
        }
    }

    void heading_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("month");
        QTest::newRow("31 days, decimal") << 31 << Decimal << "2020年7月";
        QTest::newRow("31 days, hours and minutes") << 31 << HoursMinutes << "2020年7月";
        QTest::newRow("28 days, decimal") << 28 << Decimal << "2021年2月";
        QTest::newRow("28 days, hours and minutes") << 28 << HoursMinutes << "2021年2月";
    }

    void heading()
    {
        QFETCH(int, days);
        QFETCH(int, mode);
        QFETCH(QString, month);
        // Cells are addressed by sheet, row and column counted from zero: (0, 2, 1) is B3 on the
        // first sheet and (0, 2, 7) is H3.
        const XlsReadBack &out = m_outputs.at({days, mode});
        QCOMPARE(out.cell(0, 2, 1).value(QStringLiteral("type")).toInt(), Text);
        QCOMPARE(out.cell(0, 2, 1).value(QStringLiteral("value")).toString(),
                 QStringLiteral("0001. 山田 太郎"));
        QCOMPARE(out.cell(0, 2, 7).value(QStringLiteral("value")).toString(), month);
    }

    void cardRows_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("index");
        // Makes 2 * (31 + 28) = 118 rows, one for each day of each workbook, so that a failure
        // names the exact day and mode.
        for (const int days : {31, 28}) {
            for (const int mode : {Decimal, HoursMinutes}) {
                for (int i = 0; i < days; ++i)
                    QTest::addRow("%d days, %s, day %d", days, qPrintable(modeName(mode)), i + 1)
                        << days << mode << i;
            }
        }
    }

    void cardRows()
    {
        QFETCH(int, days);
        QFETCH(int, mode);
        QFETCH(int, index);
        const XlsReadBack &out = m_outputs.at({days, mode});
        const auto [year, month] = monthOf(days);
        const ExpectedCard card = expectedCards(year, month).at(index);
        // The first card is in row 4 counted from zero, which formulas call row 5. Hence n is one
        // more than row: day 1 is read at row 4 and its formula refers to D5, E5 and F5.
        const int row = 4 + index;
        const int n = row + 1;
        auto cell = [&](int column) { return out.cell(0, row, column); };
        auto type = [&](int column) { return cell(column).value(QStringLiteral("type")).toInt(); };
        auto number = [&](int column) { return cell(column).value(QStringLiteral("value")).toDouble(); };
        auto format = [&](int column) { return cell(column).value(QStringLiteral("format")).toString(); };

        QCOMPARE(type(1), Date);
        QCOMPARE(number(1), double(QDate(1899, 12, 30).daysTo(card.date)));
        QCOMPARE(type(2), Text);
        QCOMPARE(cell(2).value(QStringLiteral("value")).toString(), DateTimes::weekdayName(card.date));
        // Blank and not an empty text: a day without cards keeps formatted cells that hold
        // nothing. Day 7 has an arrival but a blank departure.
        QCOMPARE(type(3), card.in ? Date : Blank);
        QCOMPARE(type(4), card.out ? Date : Blank);
        // The zeros only fill the variables for blank days. They are compared or subtracted only
        // where the card has the time in question.
        const double in = card.in ? serialOf(*card.in) : 0.0;
        const double outTime = card.out ? serialOf(*card.out) : 0.0;
        if (card.in)
            QCOMPARE(number(3), in);
        if (card.out)
            QCOMPARE(number(4), outTime);
        QCOMPARE(type(7), Text);
        QCOMPARE(cell(7).value(QStringLiteral("value")).toString(), card.remark);

        if (mode == HoursMinutes) {
            // The formats are checked on blank days too. The brackets in [h] let hours run past 24
            // instead of starting again at zero.
            QCOMPARE(format(5), QStringLiteral("[h]:mm"));
            QCOMPARE(format(6), QStringLiteral("[h]:mm"));
            // A time in a cell is a fraction of a day, so whole minutes are divided by 1440: 0.75
            // hours is 45 minutes, or 0.03125. The number format makes the reader report such a
            // cell as a date and not as a number.
            const double breakTime = card.breakHours ? breakMinutes(*card.breakHours) / 1440.0 : 0.0;
            QCOMPARE(type(5), card.breakHours ? Date : Blank);
            if (card.breakHours)
                QCOMPARE(number(5), breakTime);
            if (card.actualHours) {
                // Plain subtraction, with all three cells in days. On day 1 the formula is
                // E5-D5-F5 and its stored value is 0.75 - 0.375 - 60/1440, a third of a day or
                // 8:00. Checking the stored value as well matters because a reader shows it
                // without recalculating.
                QCOMPARE(out.formula(0, row, 6), QStringLiteral("E%1-D%1-F%1").arg(n));
                QCOMPARE(number(6), outTime - in - breakTime);
            } else {
                QCOMPARE(type(6), Blank);
                QCOMPARE(out.formula(0, row, 6), QString());
            }
        } else {
            // Blank days stay blank, as in hours and minutes.
            QCOMPARE(type(5), card.breakHours ? Number : Blank);
            if (card.breakHours)
                QCOMPARE(number(5), fixed4(*card.breakHours));
            if (card.actualHours) {
                // Here the times are in days but the break is in hours, so the span is multiplied
                // by 24 before the break is taken off. Day 13 gives 24 * 0.375 - 0.1667 = 8.8333.
                QCOMPARE(out.formula(0, row, 6),
                         QStringLiteral("IF(AND(D%1<>\"\",E%1<>\"\"),ROUND((E%1-D%1)*24.0-F%1,4.0),0.0)").arg(n));
                QCOMPARE(type(6), Number);
                QCOMPARE(number(6), *card.actualHours);
            } else {
                // A day without both times has neither a value nor a formula, so day 7 shows an
                // empty cell and not 0.00.
                QCOMPARE(type(6), Blank);
                QCOMPARE(out.formula(0, row, 6), QString());
            }
        }
    }

    // Uses the same pairings as the heading test. The month column comes along unused, as total
    // fetches only days and mode.
    void total_data() { heading_data(); }

    void total()
    {
        QFETCH(int, days);
        QFETCH(int, mode);
        const XlsReadBack &out = m_outputs.at({days, mode});
        const auto [year, month] = monthOf(days);
        // The unit follows the mode. Decimal adds hours and reaches 38.0833; hours and minutes
        // adds fractions of a day and reaches 2285 / 1440, which is 38:05.
        double expected = 0;
        for (const ExpectedCard &card : expectedCards(year, month)) {
            if (!card.actualHours)
                continue;
            if (mode == HoursMinutes)
                expected += serialOf(*card.out) - serialOf(*card.in) -
                            breakMinutes(card.breakHours.value_or(0)) / 1440.0;
            else
                expected += *card.actualHours;
        }
        // The range covers 31 rows whatever the month, as the total stays in its fixed row. After
        // a 28-day month the last three rows are unfilled and add nothing.
        QCOMPARE(out.formula(0, 35, 6), QStringLiteral("SUM(G5:G35)"));
        QCOMPARE(out.cell(0, 35, 6).value(QStringLiteral("value")).toDouble(), expected);
        QCOMPARE(out.cell(0, 35, 6).value(QStringLiteral("format")).toString(),
                 mode == HoursMinutes ? QStringLiteral("[h]:mm") : QStringLiteral("0.00"));
    }

    void rowsAfterAShortPeriodKeepTheTemplate_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("decimal") << Decimal;
        QTest::newRow("hours and minutes") << HoursMinutes;
    }

    void rowsAfterAShortPeriodKeepTheTemplate()
    {
        QFETCH(int, mode);
        const XlsReadBack &out = m_outputs.at({28, mode});
        // Twenty-eight cards fill rows 4 to 31, so rows 32 to 34 are the ones left over above the
        // total in row 35. Type, value, format index and formula are each compared with the
        // template's own cell.
        for (int row = 32; row <= 34; ++row) {
            for (int column = 0; column <= 8; ++column) {
                const QJsonObject before = m_template.cell(0, row, column);
                const QJsonObject after = out.cell(0, row, column);
                QCOMPARE(after.value(QStringLiteral("type")), before.value(QStringLiteral("type")));
                QCOMPARE(after.value(QStringLiteral("value")), before.value(QStringLiteral("value")));
                QCOMPARE(after.value(QStringLiteral("xf")), before.value(QStringLiteral("xf")));
                QCOMPARE(out.formula(0, row, column), m_template.formula(0, row, column));
            }
        }
    }

    void libreOfficeShowsTheCardSheet()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("soffice is not installed (libreoffice-calc-nogui)");
        QTemporaryDir work;
        const QString source = work.filePath(QStringLiteral("sheet.xls"));
        // The copy has a plain name, so the converted file is known to be sheet.csv. The shared
        // workbook itself is left out of LibreOffice's reach.
        QVERIFY(QFile::copy(outputPath(31, HoursMinutes), source));
        QProcess process;
        // A profile in the temporary folder keeps the conversion apart from the user's own
        // settings and from a LibreOffice that is already running.
        process.start(soffice, {QStringLiteral("-env:UserInstallation=file://") +
                                    work.filePath(QStringLiteral("profile")),
                                QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
                                QStringLiteral("--outdir"), work.path(), source});
        QVERIFY(process.waitForFinished(180000));
        const QList<QByteArray> lines = readAll(work.filePath(QStringLiteral("sheet.csv"))).split('\n');
        QVERIFY2(lines.size() >= 36, qPrintable(QString::fromUtf8(process.readAllStandardError())));
        // LibreOffice quotes text cells; none of the cells read here holds a comma or a quote.
        auto fields = [&](int row) {
            return QString::fromUtf8(lines.at(row))
                .trimmed()
                .remove(QLatin1Char('"'))
                .split(QLatin1Char(','));
        };
        QVERIFY(fields(2).contains(QStringLiteral("0001. 山田 太郎")));
        QVERIFY(fields(2).contains(QStringLiteral("2020年7月")));
        // Day 1: 9:00 to 18:00 with a break of 1:00 makes 8:00.
        QCOMPARE(fields(4).mid(2, 5), (QStringList{"水", "9:00", "18:00", "1:00", "8:00"}));
        // 8:00 + 7:30 (night) + 7:00 - 1:15 (too long a break) + 8:50 + 8:00, shown as [h]:mm.
        int minutes = 0;
        // Adds up whole minutes, so the expected text is free of rounding in fractions of a day:
        // 480 + 450 + 420 - 75 + 530 + 480 = 2285, and 2285 minutes is 38:05. The two-digit
        // padding is needed for that 05.
        for (const ExpectedCard &card : expectedCards(2020, 7)) {
            if (card.actualHours)
                minutes += int(std::lround((serialOf(*card.out) - serialOf(*card.in)) * 1440.0)) -
                           breakMinutes(card.breakHours.value_or(0));
        }
        QCOMPARE(fields(35).at(6),
                 QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')));
    }

    void flow_data()
    {
        // Each row stops the command one step later: at the sheet, at the password, at the save
        // dialog and at the writing. asksFile tells whether the dialog is reached and so whether
        // an answer has to be queued.
        QTest::addColumn<bool>("sheetOpen");
        QTest::addColumn<QList<bool>>("passwords");
        QTest::addColumn<bool>("asksFile");
        QTest::addColumn<QString>("answer"); // %1 = a fresh folder
        QTest::addColumn<QString>("message");

        QTest::newRow("no employee shown")
            << false << QList<bool>{} << false << QString() << "作成する社員を選択してください。";
        QTest::newRow("password refused") << true << QList<bool>{false} << false << QString() << QString();
        QTest::newRow("save cancelled") << true << QList<bool>{true} << true << QString() << QString();
        QTest::newRow("folder that does not exist")
            << true << QList<bool>{true} << true << "%1/missing/out.xls"
            << "%1/missing/out.xls を作成できません";
    }

    void flow()
    {
        QFETCH(bool, sheetOpen);
        QFETCH(QList<bool>, passwords);
        QFETCH(bool, asksFile);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QTemporaryDir folder;
        Fixture f(2020, 7, HoursMinutes);
        // An earlier path is stored first, so the check at the end can tell a value left alone
        // from one that was overwritten or cleared.
        f.services.settingsStore->writeString(SettingsKeys::FClocklog, SettingsKeys::ClockLog_XlsPath,
                                              QStringLiteral("/old/out.xls"));
        if (!sheetOpen)
            f.sheet->close();
        f.services.passwordAnswers = passwords;
        if (asksFile)
            f.services.script.answerFile(answer.contains(QStringLiteral("%1")) ? answer.arg(folder.path())
                                                                               : answer);

        f.run();

        const ScriptedInteraction &script = f.services.script;
        // The two checks work together: nothing was asked without a queued answer, and no queued
        // answer was left over. They pin down exactly which questions the command asked.
        QVERIFY(script.unexpected().isEmpty());
        QVERIFY(script.allAnswersUsed());
        // With no employee shown the command has to stop before it asks for the password.
        QCOMPARE(f.services.passwordChecks, sheetOpen ? 1 : 0);
        if (message.isEmpty()) {
            QVERIFY(script.messages().isEmpty());
        } else {
            QCOMPARE(script.messages().size(), 1);
            // Only the beginning is compared, so the message may go on with a reason after the
            // path.
            QVERIFY2(script.lastMessage().startsWith(
                         message.contains(QStringLiteral("%1")) ? message.arg(folder.path()) : message),
                     qPrintable(script.lastMessage()));
            QCOMPARE(script.messages().first().icon,
                     sheetOpen ? Interaction::Icon::Error : Interaction::Icon::Warning);
        }
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(f.storedPath(), QStringLiteral("/old/out.xls"));
        // No override cursor may be left behind, since it would stay on the whole application
        // after the command has returned.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // The folder must be empty even in the last row: the command neither creates the missing
        // folder nor leaves a partial file.
        QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void saveDialogRequest_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("folder");
        QTest::newRow("first time: the documents folder") << QString() << QString();
        QTest::newRow("the folder of the last file") << "/srv/sheets/last.xls"
                                                     << "/srv/sheets";
    }

    void saveDialogRequest()
    {
        QFETCH(QString, stored);
        QFETCH(QString, folder);
        Fixture f(2020, 7, Decimal);
        if (!stored.isEmpty())
            f.services.settingsStore->writeString(SettingsKeys::FClocklog, SettingsKeys::ClockLog_XlsPath,
                                                  stored);
        f.services.passwordAnswers = {true};
        // An empty path stands for a cancelled dialog. The request is recorded all the same, so
        // the dialog's settings can be checked without writing a workbook.
        f.services.script.answerFile(QString());
        f.run();
        const Interaction::FileRequest request = f.services.script.fileRequests().first();
        QCOMPARE(request.title, QStringLiteral("Excelファイルの作成"));
        QCOMPARE(request.filter, QStringLiteral("Excel 97-2003 ブック|*.xls"));
        QCOMPARE(request.defaultSuffix, QStringLiteral("xls"));
        // The folder comes from the stored path without its file name. With nothing stored it
        // falls back to the documents folder.
        QCOMPARE(request.folder, folder.isEmpty() ? f.services.GetMyDocFolderPath() : folder);
        QVERIFY(!request.folder.isEmpty());
        QCOMPARE(request.fileName, QStringLiteral("クロックログ【0001. 山田 太郎 2020年7月】.xls"));
        QVERIFY(request.confirmOverwrite);
    }

    void fileInUseIsLeftAlone()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("open.xls"));
        writeFile(path, "opened elsewhere");
        // LibreOffice puts a lock file of this form beside a document it has open: .~lock. before
        // the full file name and # after it. The file's presence is enough here; its content is a
        // dummy.
        writeFile(folder.filePath(QStringLiteral(".~lock.open.xls#")), "lock");
        Fixture f(2020, 7, HoursMinutes);
        f.services.passwordAnswers = {true};
        f.services.script.answerFile(path);

        f.run();

        QCOMPARE(f.services.script.messageTexts(), QStringList{path + InUse});
        QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Warning);
        // The old content has to survive byte for byte, which shows that the target was not
        // truncated before the check.
        QCOMPARE(readAll(path), QByteArray("opened elsewhere"));
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(f.storedPath(), QString());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void targetThatIsNotARegularFile()
    {
        // Never moved aside by the in-use test, written to or replaced (as root a rename over
        // /dev/full would replace the device).
        QTemporaryDir folder;
        const QString fifo = folder.filePath(QStringLiteral("pipe.xls"));
        // Opening a pipe for writing alone waits until someone reads from it, and nobody does
        // here. The command has to recognise the target before it opens it, or the test would
        // hang.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Fixture f(2020, 7, HoursMinutes);
        f.services.passwordAnswers = {true};
        f.services.script.answerFile(fifo);

        f.run();

        QCOMPARE(f.services.script.messages().size(), 1);
        QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Error);
        QVERIFY2(f.services.script.lastMessage().contains(fifo) &&
                     f.services.script.lastMessage().contains(QStringLiteral("通常のファイルではない")),
                 qPrintable(f.services.script.lastMessage()));
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
        // QDir lists a pipe only with the System flag, and dot files only with Hidden. With both
        // set, a temporary file left beside the pipe would show up.
        QCOMPARE(QDir(folder.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList(QStringLiteral("pipe.xls")));
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(f.storedPath(), QString());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void inUseCheck_data()
    {
        QTest::addColumn<QStringList>("files"); // present beside the checked file "book.xls"
        QTest::addColumn<bool>("inUse");
        QTest::newRow("no file") << QStringList{} << false;
        QTest::newRow("a file nobody has open") << QStringList{"book.xls"} << false;
        QTest::newRow("open in LibreOffice") << QStringList{"book.xls", ".~lock.book.xls#"} << true;
        QTest::newRow("another file's lock") << QStringList{"book.xls", ".~lock.other.xls#"} << false;
        // A file of the name a rename test would have moved the workbook to says nothing.
        QTest::newRow("book.xls_ beside it") << QStringList{"book.xls", "book.xls_"} << false;
    }

    void inUseCheck()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, inUse);
        QTemporaryDir folder;
        // Each file holds its own name as content, so the comparison at the end finds a file that
        // was swapped with another or rewritten, even if the list of names is unchanged.
        for (const QString &name : files)
            writeFile(folder.filePath(name), name.toUtf8());
        const QString path = folder.filePath(QStringLiteral("book.xls"));
        QCOMPARE(XLS_OPENED_CHK(path), inUse);
        // The check changes nothing.
        QStringList present =
            QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
        present.sort();
        // Sorts the copy that QFETCH made, so both lists are in the same order for the comparison
        // and the test data stays as it was.
        files.sort();
        QCOMPARE(present, files);
        for (const QString &name : files)
            QCOMPARE(readAll(folder.filePath(name)), name.toUtf8());
    }

    void templateProblems_data()
    {
        QTest::addColumn<QByteArray>("content"); // of the template; empty: no template
        QTest::newRow("missing template") << QByteArray();
        QTest::newRow("not a workbook") << QByteArray("this is not an Excel workbook");
    }

    void templateProblems()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dataFolder;
        QTemporaryDir folder;
        const QString templateFile = dataFolder.filePath(CardSheetWorkbook::TemplateFile);
        // With empty content not even the print folder is made. Otherwise the folder has to exist
        // first, because writeFile ends the run when it cannot create the file.
        if (!content.isEmpty()) {
            QVERIFY(QDir(dataFolder.path()).mkpath(QStringLiteral("print")));
            writeFile(templateFile, content);
        }
        Fixture f(2020, 7, Decimal);
        f.services.passwordAnswers = {true};
        const QString path = folder.filePath(QStringLiteral("out.xls"));
        f.services.script.answerFile(path);
        {
            // The fixture is built before the override and the checks follow after it, so only the
            // command itself sees the other data folder.
            DataFolderOverride data(dataFolder.path());
            f.run();
        }
        QCOMPARE(f.services.script.messages().size(), 1);
        QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Error);
        // The message has to name the template and not the chosen output file, as the template is
        // what the user needs to put right.
        QVERIFY2(f.services.script.lastMessage().contains(templateFile),
                 qPrintable(f.services.script.lastMessage()));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList());
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(f.storedPath(), QString());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void fullDiskLeavesNoFile()
    {
        // Smaller than any workbook the template gives (the template alone takes 9 KiB).
        SmallFileSystem disk(4);
        if (!disk.isMounted())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        Fixture f(2020, 7, HoursMinutes);
        f.services.passwordAnswers = {true};
        const QString path = disk.filePath(QStringLiteral("out.xls"));
        f.services.script.answerFile(path);

        f.run();

        QCOMPARE(f.services.script.messages().size(), 1);
        QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Error);
        QVERIFY2(f.services.script.lastMessage().contains(path), qPrintable(f.services.script.lastMessage()));
        // Hidden entries are listed too, so neither a truncated workbook nor a temporary file may
        // remain once the space has run out.
        QCOMPARE(QDir(disk.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList());
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(f.storedPath(), QString());
    }

    void currentCardIsKept()
    {
        Fixture f(2020, 7, Decimal);
        RecordSet &cards = f.sheet->cards();
        // A row in the middle, because an export that walks all the cards and does not return
        // would end up somewhere else.
        QVERIFY(cards.moveTo(12));
        const QVariant cardId = cards.value(QStringLiteral("CARD_ID"));
        // Created after the move, so that only signals sent during the export are counted.
        QSignalSpy resets(&cards, &RecordSet::reset);
        f.services.passwordAnswers = {true};
        f.services.script.answerFile(m_dir.filePath(QStringLiteral("current.xls")));

        f.run();

        QVERIFY(f.services.script.messages().isEmpty());
        // Row and card id are both compared: the row number alone could stay the same while the
        // records beneath it changed.
        QCOMPARE(cards.currentRow(), 12);
        QCOMPARE(cards.value(QStringLiteral("CARD_ID")), cardId);
        QVERIFY(!cards.controlsDisabled());
        QVERIFY(!cards.hasPendingChanges());
        // Detached during the walk: the displays were told once, not per card.
        QCOMPARE(resets.count(), 1);
    }

    void noOpenerMessageNamesWhatWouldOpenIt_data()
    {
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("tail");
        QTest::newRow("calc installed, no xdg-open")
            << QStringList{QStringLiteral("LibreOffice Calc")}
            << QStringLiteral(
                   "このファイルはLibreOffice Calcで開けます。\r\nファイルを開くデスクトップの仕組み"
                   "（xdg-open）がないため、自動では開きません。");
        QTest::newRow("two programs")
            << QStringList{QStringLiteral("Gnumeric"), QStringLiteral("LibreOffice Calc")}
            << QStringLiteral("このファイルはGnumeric、LibreOffice Calcで開けます。\r\n"
                              "ファイルを開くデスクトップの仕組み（xdg-open）がないため、"
                              "自動では開きません。");
        QTest::newRow("none installed")
            << QStringList()
            << QStringLiteral("このファイルを開く表計算ソフト（LibreOffice Calc など）が"
                              "インストールされていないため、自動では開きません。");
    }

    void noOpenerMessageNamesWhatWouldOpenIt()
    {
        QFETCH(QStringList, programs);
        QFETCH(QString, tail);
        const QString path = QStringLiteral("/home/jimu/Documents/クロックログ【0001. 山田 2020年7月】.xls");
        // The programs are passed in, so the text does not depend on what is installed where the
        // test runs.
        QCOMPARE(SpreadsheetExportCommand::noOpenerMessage(path, programs),
                 QStringLiteral("ファイルを作成しました。\r\n\r\n") + path + QStringLiteral("\r\n\r\n") +
                     tail);
    }

    // Written, but nothing opens it: the user learns where the file is, as information, not as
    // a failure.
    void writtenFileWithoutOpenerIsInformation()
    {
        Fixture f(2020, 7, Decimal);
        f.services.passwordAnswers = {true};
        const QString path = m_dir.filePath(QStringLiteral("noviewer.xls"));
        f.services.script.answerFile(path);
        // Takes the place of the fixture's own command, whose opener reports success. This one
        // reports that nothing could open the file.
        const SpreadsheetExportCommand command([](const QString &) { return false; });

        command.run(f.services, *f.sheet, &f.window);

        QVERIFY(QFile::exists(path));
        // The path is remembered although the opener failed: what counts is that the file was
        // written.
        QCOMPARE(f.storedPath(), path);
        QCOMPARE(f.services.script.messages().size(), 1);
        QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Information);
        // The list of programs is left to the function's default, which both sides share. The two
        // checks after this one hold whatever that list is.
        QCOMPARE(f.services.script.lastMessage(), SpreadsheetExportCommand::noOpenerMessage(path));
        QVERIFY(f.services.script.lastMessage().contains(path));
        QVERIFY(f.services.script.lastMessage().startsWith(QStringLiteral("ファイルを作成しました。")));
    }

    void windowFreeWriterGivesTheSameSheet()
    {
        Fixture f(2021, 2, HoursMinutes);
        // Builds the sheet's data directly, without command, password or dialog, so the content
        // can be checked before it becomes a workbook.
        const ClockLogSheet sheet = CardSheetWorkbook::fromCardSheet(f.services.data(), *f.sheet);
        QCOMPARE(sheet.employee, QStringLiteral("0001. 山田 太郎"));
        QCOMPARE(sheet.year, 2021);
        QCOMPARE(sheet.month, 2);
        QCOMPARE(sheet.displayMode, HoursMinutes);
        QCOMPARE(int(sheet.cards.size()), 28);
        double total = 0;
        for (const ExpectedCard &card : expectedCards(2021, 2))
            total += card.actualHours.value_or(0.0);
        // The total is in decimal hours, 38.0833, even though the display mode is hours and
        // minutes.
        QCOMPARE(sheet.totalActualHours, total);
        // Index 1 is 2 February, whose night shift ends at 6:00 on the 3rd: the departure has to
        // carry its own date and not the card's.
        QCOMPARE(sheet.cards.at(1).out,
                 std::optional<QDateTime>(DateTimes::make(QDate(2021, 2, 3), QTime(6, 0))));
        QCOMPARE(sheet.cards.at(1).remark, QStringLiteral("夜勤, \"急ぎ\""));
    }
};

// Creates the application object before any test runs, which the QWidget in Fixture needs. The moc
// include below it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_SpreadsheetExport)
#include "tst_spreadsheetexport.moc"
