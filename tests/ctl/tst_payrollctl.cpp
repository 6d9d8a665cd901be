/*
 * Checks the payroll export from the command line down to the bytes of the file it writes. Each
 * test starts from a new database with the same four employees and cards, whose hours are chosen
 * so that the columns can be worked out by hand. The tables of test data pair options with the
 * exact expected text, or bad arguments with an exit code and a message. One test calls the export
 * directly to alter its layout, and the last one converts the files with LibreOffice to see how a
 * spreadsheet types the cells.
 */
#include "clocklogerror.h"
#include "cp932.h"
#include "ctlrun.h"
#include "datetimes.h"
#include "payperiodclosing.h"
#include "payrollexport.h"
#include "testdatabase.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The minute may be left out: at(day, 9) is 09:00 of that day.
QDateTime at(const QDate &date, int hour, int minute = 0)
{
    return DateTimes::make(date, QTime(hour, minute));
}

// Returns a marker text for a file that cannot be opened, so a failed comparison tells a missing
// file from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The ten headings in column order, ending in CRLF like the data lines. Rows of test data using
// --no-header leave it out.
const QString Header =
    QStringLiteral("\"社員No\",\"氏名\",\"出勤日数\",\"実働時間\",\"法定内時間\",\"時間外労働\","
                   "\"月60時間超\",\"深夜労働\",\"法定休日労働\",\"所定休日労働\"\r\n");

// One cell as LibreOffice read it.
struct SheetCell
{
    // Set when the cell carries a formula attribute, whatever its value or text.
    bool formula = false;
    // The value type as written in the file, such as "float" or "string"; empty for a cell without
    // one.
    QString type;
    QString text;
};

// Opens the file in LibreOffice as a user opening a CSV does (comma, double quote, no column
// given a type, quoted fields not forced to text) and returns the cells of the flat
// spreadsheet it saves. charset: LibreOffice's number of the encoding (64 Shift-JIS, 76 UTF-8).
std::optional<QList<QList<SheetCell>>> readBack(const QString &soffice, const QString &file, int charset,
                                                QString *why)
{
    // Holds the copied source, LibreOffice's profile and the converted sheet, and is deleted with
    // all of them on return.
    QTemporaryDir work;
    // The result takes its base name from the source, so this fixed name is what makes kyuyo.fods
    // below findable.
    const QString source = work.filePath(QStringLiteral("kyuyo.csv"));
    if (!QFile::copy(file, source))
        return std::nullopt;
    QProcess process;
    // The profile lies in the work folder, so the conversion neither uses nor changes the user's
    // settings and does not get in the way of a LibreOffice already running. The charset is put
    // into the import filter: 64 gives "CSV:44,34,64,1,,1041,false,false".
    process.start(soffice,
                  {QStringLiteral("-env:UserInstallation=file://") + work.filePath(QStringLiteral("p")),
                   QStringLiteral("--headless"),
                   QStringLiteral("--infilter=CSV:44,34,%1,1,,1041,false,false").arg(charset),
                   QStringLiteral("--convert-to"), QStringLiteral("fods"), QStringLiteral("--outdir"),
                   work.path(), source});
    // Also false when the program could not be started at all, not only after the three minutes.
    if (!process.waitForFinished(180000)) {
        *why = QStringLiteral("soffice did not finish");
        return std::nullopt;
    }
    // Whether the conversion worked is judged by the output file and not by the exit code; without
    // the file, the program's error output becomes the reason.
    QFile sheet(work.filePath(QStringLiteral("kyuyo.fods")));
    if (!sheet.open(QIODevice::ReadOnly)) {
        *why = QString::fromUtf8(process.readAllStandardError());
        return std::nullopt;
    }
    QList<QList<SheetCell>> rows;
    QXmlStreamReader xml(&sheet);
    // atEnd also becomes true on malformed XML, so a damaged file ends the loop with the rows read
    // so far.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // name() is the local name without the prefix, while the attributes below are looked up by
        // their prefixed names.
        if (xml.name() == QLatin1String("table-row")) {
            // A row element is added once even if it stands for several equal rows, so indexes
            // match the sheet only as long as no repeated row comes before them.
            rows.append(QList<SheetCell>());
        } else if (xml.name() == QLatin1String("table-cell") && !rows.isEmpty()) {
            SheetCell cell;
            cell.formula = xml.attributes().hasAttribute(QStringLiteral("table:formula"));
            cell.type = xml.attributes().value(QStringLiteral("office:value-type")).toString();
            // Equal neighbouring cells are stored as one element with a repeat count. Without the
            // attribute toInt gives 0, which is raised to 1.
            const int repeat =
                qMax(1, xml.attributes().value(QStringLiteral("table:number-columns-repeated")).toInt());
            QString text;
            // Reads on to the cell's own end tag. This moves the shared reader forward, so the
            // attributes had to be taken before it. An empty cell ends at the first step and keeps
            // an empty text.
            while (!(xml.isEndElement() && xml.name() == QLatin1String("table-cell")) && !xml.atEnd()) {
                xml.readNext();
                // Leaves out the indentation between elements. The texts of several paragraphs are
                // joined without a separator.
                if (xml.isCharacters() && !xml.isWhitespace())
                    text += xml.text();
            }
            cell.text = text;
            // The cap keeps filler cells at the end of a row from being added in huge numbers: a
            // repeat of 1000 adds 16. The ten columns of the export stay well below it.
            for (int i = 0; i < repeat && i < 16; ++i)
                rows.last().append(cell);
        }
    }
    return rows;
}

} // namespace

class TestPayrollCtl : public QObject
{
    Q_OBJECT

private:
    // Lives for one test function or data row, whereas m_dir stays for the whole class. Files of
    // earlier tests are therefore still there, which is why the tests use different file names.
    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;
    QStringList db() const { return {QStringLiteral("--db"), m_db->attendancePath()}; }
    // Puts the current database in front of the arguments, so callers start with the command's
    // name.
    Run run(const QStringList &arguments) const { return ctl(db() + arguments); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    // April 2026 (Sunday weeks, closing at the month's end), as in the working-time tests:
    // 44:10 of work with 4:10 overtime, 7:00 late at night, 8:00 on the statutory rest day
    // (Sunday) and 4:00 on Saturday; a retired employee who worked in April and one who did
    // not; an active one without cards.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        m_db->addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"), {}, true);
        m_db->addEmployee(3, QStringLiteral("0003"), QStringLiteral("鈴木 一郎"), {}, true);
        m_db->addEmployee(4, QStringLiteral("0004"), QStringLiteral("高橋 次郎"));
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'kanri'"));
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "kanri");
        // Ten hours in March, outside the exported month: if the period were not applied, they
        // would show in the totals of 0001.
        m_db->addCard(1, QDate(2026, 3, 2), at(QDate(2026, 3, 2), 9), at(QDate(2026, 3, 2), 20), 1.0);
        // Monday to Friday at 8:00 a day, 40:00 in the week. Only 1 to 3 April, 24:00, belong to
        // the month; the two March days matter because they fill up the week that Saturday belongs
        // to.
        for (QDate day(2026, 3, 30); day <= QDate(2026, 4, 3); day = day.addDays(1))
            m_db->addCard(1, day, at(day, 9), at(day, 18), 1.0);
        // No break, so 4:00. The week already has its 40 hours, which makes all of it overtime as
        // well as work on a Saturday.
        m_db->addCard(1, QDate(2026, 4, 4), at(QDate(2026, 4, 4), 9), at(QDate(2026, 4, 4), 13), 0.0);
        // Sunday's 8:00 are counted in their own column and in the total, but neither as statutory
        // hours nor as overtime.
        m_db->addCard(1, QDate(2026, 4, 5), at(QDate(2026, 4, 5), 9), at(QDate(2026, 4, 5), 18), 1.0);
        // 22:00 to 07:10 less the break is 8:10: 8:00 within the statutory hours and 0:10
        // overtime. With the 4:00 of Saturday that gives 4:10, and the total is 24:00 + 4:00 +
        // 8:00 + 8:10 = 44:10.
        m_db->addCard(1, QDate(2026, 4, 6), at(QDate(2026, 4, 6), 22), at(QDate(2026, 4, 7), 7, 10), 1.0);
        // A punch-in without a punch-out counts as a day worked but adds no hours, which is why
        // 0001 has 7 days.
        m_db->addCard(1, QDate(2026, 4, 7), at(QDate(2026, 4, 7), 9));
        m_db->addCard(2, QDate(2026, 4, 10), at(QDate(2026, 4, 10), 9), at(QDate(2026, 4, 10), 18), 1.0);
        // Work in February only, so no line for 0003 is expected in April.
        m_db->addCard(3, QDate(2026, 2, 10), at(QDate(2026, 2, 10), 9), at(QDate(2026, 2, 10), 18), 1.0);
    }

    // Qt Test calls this after each test function or data row, also after a failed one, so no
    // database outlives its test.
    void cleanup() { m_db.reset(); }

    void exactBytes_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("utf8");
        // No options at all, which pins the defaults: decimal hours, Shift-JIS, a header and an
        // apostrophe before the code. 44:10 is 2650 minutes, and 2650 / 60 = 44.1667 is written as
        // 44.17.
        QTest::newRow("decimal, Shift-JIS")
            << QStringList()
            << Header +
                   QStringLiteral(
                       "\"'0001\",\"山田 "
                       "太郎\",\"7\",\"44.17\",\"32.00\",\"4.17\",\"0.00\",\"7.00\",\"8.00\",\"4.00\"\r\n"
                       "\"'0002\",\"佐藤 "
                       "花子\",\"1\",\"8.00\",\"8.00\",\"0.00\",\"0.00\",\"0.00\",\"0.00\",\"0.00\"\r\n"
                       "\"'0004\",\"高橋 "
                       "次郎\",\"0\",\"0.00\",\"0.00\",\"0.00\",\"0.00\",\"0.00\",\"0.00\",\"0.00\"\r\n")
            << false;
        QTest::newRow("hm, UTF-8")
            << QStringList{"--notation", "hm", "--encoding", "utf-8"}
            << Header +
                   QStringLiteral(
                       "\"'0001\",\"山田 "
                       "太郎\",\"7\",\"44:10\",\"32:00\",\"4:10\",\"0:00\",\"7:00\",\"8:00\",\"4:00\"\r\n"
                       "\"'0002\",\"佐藤 "
                       "花子\",\"1\",\"8:00\",\"8:00\",\"0:00\",\"0:00\",\"0:00\",\"0:00\",\"0:00\"\r\n"
                       "\"'0004\",\"高橋 "
                       "次郎\",\"0\",\"0:00\",\"0:00\",\"0:00\",\"0:00\",\"0:00\",\"0:00\",\"0:00\"\r\n")
            << true;
        // Uses the --name=value spelling, which must work like the separate form. The figures are
        // whole minutes: 44:10 is 44 * 60 + 10 = 2650 and 4:10 is 250.
        QTest::newRow("minutes, Shift-JIS, no header")
            << QStringList{"--notation=minutes", "--encoding=cp932", "--no-header"}
            << QStringLiteral(
                   "\"'0001\",\"山田 太郎\",\"7\",\"2650\",\"1920\",\"250\",\"0\",\"420\",\"480\",\"240\"\r\n"
                   "\"'0002\",\"佐藤 花子\",\"1\",\"480\",\"480\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n"
                   "\"'0004\",\"高橋 次郎\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n")
            << false;
        // With --plain-codes the apostrophe is gone: "0001" in place of "'0001".
        QTest::newRow("minutes, UTF-8, plain codes")
            << QStringList{"--notation", "minutes", "--encoding", "utf-8", "--no-header", "--plain-codes"}
            << QStringLiteral(
                   "\"0001\",\"山田 太郎\",\"7\",\"2650\",\"1920\",\"250\",\"0\",\"420\",\"480\",\"240\"\r\n"
                   "\"0002\",\"佐藤 花子\",\"1\",\"480\",\"480\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n"
                   "\"0004\",\"高橋 次郎\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n")
            << true;
        // The same text as the first row, with the options in another order, so only the encoding
        // may change the bytes.
        QTest::newRow("decimal, UTF-8")
            << QStringList{"--encoding", "utf-8", "--notation", "decimal"}
            << Header +
                   QStringLiteral(
                       "\"'0001\",\"山田 "
                       "太郎\",\"7\",\"44.17\",\"32.00\",\"4.17\",\"0.00\",\"7.00\",\"8.00\",\"4.00\"\r\n"
                       "\"'0002\",\"佐藤 "
                       "花子\",\"1\",\"8.00\",\"8.00\",\"0.00\",\"0.00\",\"0.00\",\"0.00\",\"0.00\"\r\n"
                       "\"'0004\",\"高橋 "
                       "次郎\",\"0\",\"0.00\",\"0.00\",\"0.00\",\"0.00\",\"0.00\",\"0.00\",\"0.00\"\r\n")
            << true;
        // Names only the notation, so the encoding has to stay at its default.
        QTest::newRow("hm, Shift-JIS")
            << QStringList{"--notation", "hm"}
            << Header +
                   QStringLiteral(
                       "\"'0001\",\"山田 "
                       "太郎\",\"7\",\"44:10\",\"32:00\",\"4:10\",\"0:00\",\"7:00\",\"8:00\",\"4:00\"\r\n"
                       "\"'0002\",\"佐藤 "
                       "花子\",\"1\",\"8:00\",\"8:00\",\"0:00\",\"0:00\",\"0:00\",\"0:00\",\"0:00\"\r\n"
                       "\"'0004\",\"高橋 "
                       "次郎\",\"0\",\"0:00\",\"0:00\",\"0:00\",\"0:00\",\"0:00\",\"0:00\",\"0:00\"\r\n")
            << false;
    }

    void exactBytes()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, text);
        QFETCH(bool, utf8);
        const QString file = path(QStringLiteral("kyuyo.csv"));
        const Run r = run(QStringList{"export-payroll", "--month", "2026-04", "--out", file} + options);
        QCOMPARE(r.code, 0);
        // The data goes to the file and the remarks to the error output, so standard output stays
        // empty even on success.
        QCOMPARE(r.out, QString());
        // Not closed yet: said, and written all the same.
        QVERIFY2(r.err.contains(QStringLiteral("2026年4月の給与期間はまだ締められていません。")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("期間: 2026/04/01～2026/04/30")), qPrintable(r.err));
        // UTF-8 files begin with a three-byte byte order mark, Shift-JIS files with the text
        // itself. Comparing whole arrays also catches wrong line ends and anything extra at the
        // end.
        const QByteArray expected = utf8 ? QByteArray("\xef\xbb\xbf") + text.toUtf8() : Cp932::encode(text);
        QCOMPARE(readAll(file), expected);
    }

    void closedPeriodIsNotMentioned()
    {
        {
            // The closing has its own block, so this connection is gone before the command opens
            // the database.
            std::unique_ptr<FbConnection> db = m_db->connection();
            QVERIFY(PayPeriodClosing::close(*db, QStringLiteral("2026-04"), QDate(2026, 4, 1),
                                            QDate(2026, 4, 30)));
        }
        const QString file = path(QStringLiteral("closed.csv"));
        const Run r = run(
            {"export-payroll", "--month", "2026-04", "--out", file, "--no-header", "--notation", "minutes"});
        // Once the period is closed, neither the notice nor the line with the period's dates may
        // appear. Checked before the exit code so that a failure shows the message.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // Without a header the first bytes already belong to the first employee. The content in
        // full is covered by exactBytes.
        QVERIFY(readAll(file).startsWith(QByteArray("\"'0001\",\"") +
                                         Cp932::encode(QStringLiteral("山田 太郎"))));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Exit code 1 stands for arguments that are missing or not accepted, 5 for a file that
        // cannot be written. The message column needs to be only a part of the error output.
        QTest::newRow("no month") << QStringList{"export-payroll", "--out", "x.csv"} << 1 << "--month";
        QTest::newRow("no file") << QStringList{"export-payroll", "--month", "2026-04"} << 1 << "--out";
        // Has the right shape, but 13 is not a month, so checking the digits alone would let it
        // through.
        QTest::newRow("bad month") << QStringList{"export-payroll", "--month", "2026-13", "--out", "x.csv"}
                                   << 1 << "YYYY-MM";
        QTest::newRow("bad notation")
            << QStringList{"export-payroll", "--month", "2026-04", "--out", "x.csv", "--notation", "days"}
            << 1 << "decimal, hm, minutes";
        QTest::newRow("bad encoding")
            << QStringList{"export-payroll", "--month", "2026-04", "--out", "x.csv", "--encoding", "latin1"}
            << 1 << "cp932";
        QTest::newRow("folder missing")
            << QStringList{"export-payroll", "--month", "2026-04", "--out", "/nonexistent/x.csv"} << 5
            << "は他のアプリケーションで使用されているので書き込めません。";
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The arguments name a bare x.csv, which is resolved against the current directory. Moving
        // there makes the check for a leftover file look in the right place.
        QDir::setCurrent(m_dir.path());
        const Run r = run(arguments);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFile::exists(path(QStringLiteral("x.csv"))));
    }

    void wrongPasswordWritesNothing()
    {
        // Applies to this test only in effect, since init sets the right password again before the
        // next one.
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "wrong");
        const QString file = path(QStringLiteral("refused.csv"));
        const Run r = run({"export-payroll", "--month", "2026-04", "--out", file});
        QCOMPARE(r.code, 2);
        QVERIFY(!QFile::exists(file));
    }

    // A heading typed into a layout that Shift-JIS cannot hold: refused with the exports'
    // message and the character, the earlier file as it was; UTF-8 writes it.
    void unencodableTextWritesNothing()
    {
        // Calls the export in this process and not through the command, so that the layout can be
        // changed first.
        std::unique_ptr<DataModules> modules = m_db->open();
        const QString file = path(QStringLiteral("emoji.csv"));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("last month");
        // Closing flushes the text to disk, so the export finds a complete earlier file.
        old.close();
        PayrollLines::Layout layout = PayrollLines::standardLayout();
        // Column 1 is the name. The character has no code in CP932, so the header alone makes the
        // text unencodable, whatever the employees are called.
        layout.columns[1].heading = QStringLiteral("氏名😀");
        PayrollExport::Result result = PayrollExport::write(*modules, {2026, 4}, layout, file);
        QCOMPARE(result.outcome, PayrollExport::Outcome::Unencodable);
        QCOMPARE(PayrollExport::failureText(result, file),
                 QStringLiteral("書込みに失敗しました。\r\n\r\n") +
                     Cp932::unencodableMessage(QStringLiteral("😀")));
        QCOMPARE(readAll(file), QByteArray("last month"));
        // Hidden files are listed too, so a half-written file left beside the target under a name
        // beginning with "emoji" would be noticed.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("emoji*")}, QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("emoji.csv")));
        // Only the encoding changes, so the refusal above is shown to come from the encoding and
        // not from the heading as such.
        layout.encoding = PayrollLines::Encoding::Utf8;
        result = PayrollExport::write(*modules, {2026, 4}, layout, file);
        QCOMPARE(result.outcome, PayrollExport::Outcome::Written);
        // Counts employees 0001, 0002 and 0004; the header line is not included.
        QCOMPARE(result.lines, 3);
        QVERIFY(readAll(file).contains(QStringLiteral("\"氏名😀\"").toUtf8()));
    }

    void libreOfficeKeepsCodesAsText_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<int>("charset");
        QTest::newRow("Shift-JIS") << "cp932" << 64;
        QTest::newRow("UTF-8") << "utf-8" << 76;
    }

    void libreOfficeKeepsCodesAsText()
    {
        QFETCH(QString, encoding);
        QFETCH(int, charset);
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // LibreOffice is looked up on the PATH and is optional: without it the test is skipped and
        // not failed.
        if (soffice.isEmpty())
            QSKIP("soffice is not installed (libreoffice-calc-nogui)");
        QString why;
        // Plain codes first: the reader makes numbers of them, which the check below would see.
        const QString file = path(QStringLiteral("lo.csv"));
        QCOMPARE(run({"export-payroll", "--month", "2026-04", "--out", file, "--encoding", encoding,
                      "--plain-codes"})
                     .code,
                 0);
        const auto plain = readBack(soffice, file, charset, &why);
        // The optional is tested before it is used. Four rows are the header and three employees;
        // more are allowed, as the sheet may contain further rows.
        QVERIFY2(plain && plain->size() >= 4, qPrintable(why));
        // Row 0 is the header, so row 1 is employee 0001. Its code has become the number 1 and
        // lost its zeros, which proves that the reader does convert plain codes.
        QCOMPARE(plain->at(1).at(0).type, QStringLiteral("float"));
        QCOMPARE(plain->at(1).at(0).text, QStringLiteral("1"));

        // Writes over the same file, now with the apostrophe, so the two readings differ in
        // nothing else.
        QCOMPARE(run({"export-payroll", "--month", "2026-04", "--out", file, "--encoding", encoding}).code,
                 0);
        const auto rows = readBack(soffice, file, charset, &why);
        QVERIFY2(rows && rows->size() >= 4, qPrintable(why));
        QCOMPARE(rows->at(0).at(0).text, QStringLiteral("社員No"));
        // The last of the ten columns, so the line was split at each comma and the heading decoded
        // with the right charset.
        QCOMPARE(rows->at(0).at(9).text, QStringLiteral("所定休日労働"));
        const QStringList codes = {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0004")};
        for (int i = 0; i < codes.size(); ++i) {
            // Skips the header. 0004 follows 0002 directly because 0003 has no line in April.
            const SheetCell &code = rows->at(1 + i).at(0);
            QVERIFY(!code.formula);
            QCOMPARE(code.type, QStringLiteral("string"));
            // The apostrophe stays in the cell as an ordinary character: the text reads '0001,
            // five characters with the zeros kept.
            QCOMPARE(code.text, QLatin1Char('\'') + codes.at(i));
        }
        // The figures stay numbers for the spreadsheet's sums.
        QCOMPARE(rows->at(1).at(1).text, QStringLiteral("山田 太郎"));
        // Column 3 holds the hours worked. The figures are quoted in the file like the codes, yet
        // must be read as numbers because they carry no apostrophe.
        QCOMPARE(rows->at(1).at(3).type, QStringLiteral("float"));
        QCOMPARE(rows->at(1).at(3).text, QStringLiteral("44.17"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPayrollCtl)
#include "tst_payrollctl.moc"
