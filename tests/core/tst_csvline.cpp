/*
 * Checks CSV output against literal expectations: field quoting and joining, the formula guard,
 * attendance card lines, grid export fields and the final encoding. Several tests are pairs in
 * which a _data slot fills a table and QtTest runs the slot of the same name once per row,
 * fetching the columns by name. The card rows start from one complete card and change only what
 * the row is about. The last tests take finished lines through Windows-31J encoding, as a whole
 * list and appended one at a time, including text that cannot be encoded.
 */
#include "clocklogerror.h"
#include "csvline.h"
#include "datetimes.h"

#include <QtTest>

// addColumn and QFETCH move the card through Qt's metatype system, which has to know the struct.
// The macro must stand at global scope, after the full definition of the struct.
Q_DECLARE_METATYPE(CsvLine::CardLineInput)

namespace {

QDateTime at(int year, int month, int day, int hour, int minute)
{
    return DateTimes::make(QDate(year, month, day), QTime(hour, minute));
}

// The base card for the row tables. Its numbers agree with each other: 9:05 to 18:30 is 9:25, less
// one hour of break leaves 8:25. A row that changes the times without changing the hours still
// expects these hours, because cardLine writes the numbers it is given and does not work them out
// again.
CsvLine::CardLineInput fullCard()
{
    CsvLine::CardLineInput card;
    card.code = QStringLiteral("0001");
    card.name = QStringLiteral("山田 太郎");
    card.date = QDate(2021, 3, 5);
    card.weekday = DateTimes::weekdayName(card.date);
    card.in = at(2021, 3, 5, 9, 5);
    card.out = at(2021, 3, 5, 18, 30);
    card.breakHours = 1.0;
    // Hours are held as a decimal fraction: 8.4167 * 60 = 505.002, which has to round to 505
    // minutes and so to "8:25".
    card.actualHours = 8.4167;
    card.remark = QStringLiteral("通常");
    // 60 selects hours and minutes, as in "8:25"; the rows that set 10 expect decimal hours, as in
    // "8" or "0.5".
    card.displayMode = 60;
    return card;
}

} // namespace

class TestCsvLine : public QObject
{
    Q_OBJECT

private slots:
    void quoted_data();
    void quoted();
    void join();
    void cardHeader();
    void cardLine_data();
    void cardLine();
    void gridHeaderField();
    void gridValue_data();
    void gridValue();
    void guarded_data();
    void guarded();
    void cardLineGuardsTheTypedTexts();
    void encodeLinesGivesWindows31JWithCrLf();
    void encodeLinesOfNothingIsEmpty();
    void encodeLinesRefusesUnencodableText();
    void appendEncodedLineMatchesEncodeLines();
    void appendEncodedLineLeavesBytesOnRefusal();
};

// Each row gives a value and what the guard makes of it. Only the first character decides: a
// leading =, +, -, @, TAB or CR gets an apostrophe in front, and the remaining rows must come back
// unchanged.
void TestCsvLine::guarded_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("on");

    QTest::newRow("=") << "=1+1"
                       << "'=1+1";
    QTest::newRow("+") << "+81 3"
                       << "'+81 3";
    QTest::newRow("-") << "-1"
                       << "'-1";
    QTest::newRow("@") << "@SUM(A1)"
                       << "'@SUM(A1)";
    // TAB and CR are triggers themselves, whatever follows them. The LF and space rows below show
    // that other leading whitespace does not count, even with a = right behind it.
    QTest::newRow("TAB") << "\t=1"
                         << "'\t=1";
    QTest::newRow("CR") << "\r=1"
                        << "'\r=1";
    QTest::newRow("full-width = is no formula") << "＝1+1"
                                                << "＝1+1";
    QTest::newRow("= later on") << "a=1+1"
                                << "a=1+1";
    QTest::newRow("space first") << " =1"
                                 << " =1";
    QTest::newRow("LF first") << "\n=1"
                              << "\n=1";
    // A leading apostrophe is not a trigger, so guarding a text twice gives the same as guarding
    // it once: "=1" becomes "'=1" and stays so.
    QTest::newRow("already quoted") << "'=1"
                                    << "'=1";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCsvLine::guarded()
{
    QFETCH(QString, value);
    QFETCH(QString, on);
    QCOMPARE(CsvLine::guarded(value, CsvLine::FormulaGuard::On), on);
    // With the guard off every row, the formula-like ones included, must pass through untouched.
    QCOMPARE(CsvLine::guarded(value, CsvLine::FormulaGuard::Off), value);
    // Two equal fields show that join guards each field and not just the start of the line. The
    // guard comes before the quoting, so the apostrophe ends up inside the quotes.
    QCOMPARE(CsvLine::join({value, value}, CsvLine::FormulaGuard::On),
             CsvLine::quoted(on) + QLatin1Char(',') + CsvLine::quoted(on));
}

// Code, name and remark all begin with a trigger character here, and so does the actual time,
// -1.25. Only the first three may get the apostrophe. The arrival and departure times are left
// unset and must come out as empty quoted fields, so the line keeps its nine columns.
void TestCsvLine::cardLineGuardsTheTypedTexts()
{
    CsvLine::CardLineInput card;
    card.code = QStringLiteral("-1");
    card.name = QStringLiteral("@x");
    card.date = QDate(2026, 12, 1);
    card.weekday = QStringLiteral("火");
    card.breakHours = 2.0;
    card.actualHours = -1.25;
    // Holds a trigger and inner quotes together: the apostrophe goes in front of the =, and the
    // quotes are doubled as in any other field.
    card.remark = QStringLiteral("=HYPERLINK(\"http://example.invalid\")");
    card.displayMode = 10;
    // A negative duration is the program's number, never a formula: it stays as it is.
    QCOMPARE(CsvLine::cardLine(card, CsvLine::FormulaGuard::On),
             QStringLiteral("\"'-1\",\"'@x\",\"2026/12/01\",\"火\",\"\",\"\",\"2\",\"-1.25\","
                            "\"'=HYPERLINK(\"\"http://example.invalid\"\")\""));
    QCOMPARE(CsvLine::cardLine(card, CsvLine::FormulaGuard::Off),
             QStringLiteral("\"-1\",\"@x\",\"2026/12/01\",\"火\",\"\",\"\",\"2\",\"-1.25\","
                            "\"=HYPERLINK(\"\"http://example.invalid\"\")\""));
}

void TestCsvLine::quoted_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");

    QTest::newRow("plain") << "abc"
                           << "\"abc\"";
    QTest::newRow("empty") << ""
                           << "\"\"";
    // A null string must give the same two quotes as an empty one, so that an unset text still
    // fills its column.
    QTest::newRow("null") << QString() << "\"\"";
    QTest::newRow("inner quotes doubled") << "say \"hi\""
                                          << "\"say \"\"hi\"\"\"";
    // One quote becomes four: the inner one doubled, plus the pair around the field.
    QTest::newRow("only a quote") << "\""
                                  << "\"\"\"\"";
    QTest::newRow("comma stays") << "a,b"
                                 << "\"a,b\"";
    // The line break stays inside the quotes, so one record may span two physical lines. gridValue
    // is the method that takes such pairs out.
    QTest::newRow("line break stays") << "a\r\nb"
                                      << "\"a\r\nb\"";
    QTest::newRow("Japanese") << QStringLiteral("氏名") << QStringLiteral("\"氏名\"");
}

void TestCsvLine::quoted()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(CsvLine::quoted(value), field);
}

void TestCsvLine::join()
{
    QCOMPARE(CsvLine::join({"a", "", "b,c", "d\"e"}), QStringLiteral("\"a\",\"\",\"b,c\",\"d\"\"e\""));
    QCOMPARE(CsvLine::join({"only"}), QStringLiteral("\"only\""));
    // No fields give an empty text, whereas one empty field would give a pair of quotes.
    QCOMPARE(CsvLine::join({}), QString());
}

void TestCsvLine::cardHeader()
{
    // Nine headings in the order in which cardLine writes its values. A column added or moved in
    // one of them has to be changed in the other too.
    QCOMPARE(CsvLine::cardHeader(),
             QStringLiteral("\"社員No\",\"氏名\",\"日付\",\"曜日\",\"出勤時刻\",\"退勤時刻\","
                            "\"休憩時間\",\"実動時間\",\"出退勤備考\""));
}

void TestCsvLine::cardLine_data()
{
    QTest::addColumn<CsvLine::CardLineInput>("card");
    QTest::addColumn<QString>("line");

    QTest::newRow("hours and minutes")
        << fullCard()
        << QStringLiteral(
               "\"0001\",\"山田 太郎\",\"2021/03/05\",\"金\",\"9:05\",\"18:30\",\"1:00\",\"8:25\",\"通常\"");

    // Decimal hours drop needless zeros: 8.0 is written as "8" and 0.5 as "0.5". The times of day
    // keep their h:mm form in this mode.
    CsvLine::CardLineInput decimal = fullCard();
    decimal.displayMode = 10;
    decimal.breakHours = 0.5;
    decimal.actualHours = 8.0;
    QTest::newRow("decimal hours")
        << decimal
        << QStringLiteral(
               "\"0001\",\"山田 太郎\",\"2021/03/05\",\"金\",\"9:05\",\"18:30\",\"0.5\",\"8\",\"通常\"");

    // Invalid times and absent hours become empty fields, not "0:00", so a reader can tell a
    // missing value from a zero.
    CsvLine::CardLineInput empty = fullCard();
    empty.in = QDateTime();
    empty.out = QDateTime();
    empty.breakHours = std::nullopt;
    empty.actualHours = std::nullopt;
    empty.remark.clear();
    QTest::newRow("no times") << empty
                              << QStringLiteral(
                                     "\"0001\",\"山田 太郎\",\"2021/03/05\",\"金\",\"\",\"\",\"\",\"\",\"\"");

    // The departure is on the following day, but only its time of day is written: 22:00 to 1:30 is
    // 3:30, less 0:45 of break gives 2:45. The date column stays that of the card.
    CsvLine::CardLineInput night = fullCard();
    night.in = at(2021, 3, 5, 22, 0);
    night.out = at(2021, 3, 6, 1, 30);
    night.breakHours = 0.75;
    night.actualHours = 2.75;
    QTest::newRow("night shift writes the time of day")
        << night
        << QStringLiteral(
               "\"0001\",\"山田 太郎\",\"2021/03/05\",\"金\",\"22:00\",\"1:30\",\"0:45\",\"2:45\",\"通常\"");

    // The sign belongs to the whole duration: -1.25 hours is -75 minutes, written as "-1:15".
    // Rounding the hours down first would give -2 hours and 45 minutes instead.
    CsvLine::CardLineInput negative = fullCard();
    negative.breakHours = 1.75;
    negative.actualHours = -1.25;
    negative.remark = QStringLiteral("休憩, \"長め\"");
    QTest::newRow("negative actual and a remark with comma and quotes")
        << negative
        << QStringLiteral(
               "\"0001\",\"山田 太郎\",\"2021/03/05\",\"金\",\"9:05\",\"18:30\",\"1:45\",\"-1:15\","
               "\"休憩, \"\"長め\"\"\"");

    // An empty code and name still take up their two columns, so the date stays third.
    CsvLine::CardLineInput noEmployee = fullCard();
    noEmployee.code.clear();
    noEmployee.name.clear();
    // The year is padded to four digits, 987 becoming "0987", while the hour is not padded: five
    // past midnight is "0:05".
    CsvLine::CardLineInput early = fullCard();
    early.date = QDate(987, 6, 7);
    early.weekday.clear();
    early.in = at(987, 6, 7, 0, 5);
    early.out = at(987, 6, 7, 10, 0);
    QTest::newRow("year below 1000 and an hour of 0")
        << early
        << QStringLiteral(
               "\"0001\",\"山田 太郎\",\"0987/06/07\",\"\",\"0:05\",\"10:00\",\"1:00\",\"8:25\",\"通常\"");

    // Five digits are written in full. The weekday stays 金 from the base card although the date
    // has changed, since cardLine copies the weekday text and does not derive it from the date.
    CsvLine::CardLineInput late = fullCard();
    late.date = QDate(12345, 1, 2);
    QTest::newRow("five-digit year")
        << late
        << QStringLiteral(
               "\"0001\",\"山田 太郎\",\"12345/01/02\",\"金\",\"9:05\",\"18:30\",\"1:00\",\"8:25\",\"通常\"");

    QTest::newRow("card without employee row")
        << noEmployee
        << QStringLiteral("\"\",\"\",\"2021/03/05\",\"金\",\"9:05\",\"18:30\",\"1:00\",\"8:25\",\"通常\"");
}

void TestCsvLine::cardLine()
{
    QFETCH(CsvLine::CardLineInput, card);
    QFETCH(QString, line);
    QCOMPARE(CsvLine::cardLine(card), line);
}

// Headings of the grid export lose every semicolon, wherever it stands and however many follow
// each other. The cell values keep theirs, as the gridValue rows show.
void TestCsvLine::gridHeaderField()
{
    QCOMPARE(CsvLine::gridHeaderField(QStringLiteral("出勤;時刻")), QStringLiteral("出勤時刻"));
    QCOMPARE(CsvLine::gridHeaderField(QStringLiteral(";a;;b;")), QStringLiteral("ab"));
    QCOMPARE(CsvLine::gridHeaderField(QStringLiteral("CodeNo")), QStringLiteral("CodeNo"));
}

void TestCsvLine::gridValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");

    QTest::newRow("CR LF removed") << "line1\r\nline2"
                                   << "line1line2";
    // Pairs at the start, at the end and directly after one another all go, and no space is put in
    // their place.
    QTest::newRow("several pairs") << "\r\na\r\n\r\nb\r\n"
                                   << "ab";
    QTest::newRow("lone CR kept") << "a\rb"
                                  << "a\rb";
    QTest::newRow("lone LF kept") << "a\nb"
                                  << "a\nb";
    // LF followed by CR is not a pair, so the order of the two characters matters. A filter that
    // dropped each CR and LF by itself would fail this row and the two before it.
    QTest::newRow("LF CR kept") << "a\n\rb"
                                << "a\n\rb";
    QTest::newRow("quote unchanged") << "a\"b"
                                     << "a\"b";
    QTest::newRow("semicolon unchanged") << "a;b"
                                         << "a;b";
}

void TestCsvLine::gridValue()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    QCOMPARE(CsvLine::gridValue(value), written);
}

void TestCsvLine::encodeLinesGivesWindows31JWithCrLf()
{
    // join gets no guard argument here, and the expected bytes show "-1:15" without an apostrophe,
    // so by default a leading minus is left alone.
    const QStringList lines{CsvLine::join({QStringLiteral("氏名"), QStringLiteral("a\"b")}),
                            CsvLine::join({QStringLiteral("～"), QStringLiteral("-1:15")})};
    // 氏 = 0x8E81, 名 = 0x96BC, ～ (U+FF5E) = 0x8160.
    const QByteArray expected("\"\x8E\x81\x96\xBC\",\"a\"\"b\"\r\n"
                              "\"\x81\x60\",\"-1:15\"\r\n");
    QCOMPARE(CsvLine::encodeLines(lines), expected);
}

void TestCsvLine::encodeLinesOfNothingIsEmpty()
{
    QCOMPARE(CsvLine::encodeLines({}), QByteArray());
    // One empty line is not the same as no lines: it still gets its line end.
    QCOMPARE(CsvLine::encodeLines({QString()}), QByteArray("\r\n"));
}

void TestCsvLine::encodeLinesRefusesUnencodableText()
{
    // This character lies outside the 16-bit range, so in a QString it is a surrogate pair. The
    // message must contain both halves together for the check below to hold.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    try {
        CsvLine::encodeLines({QStringLiteral("ok"), CsvLine::quoted(QStringLiteral("備考") + emoji)});
        // QFAIL records the failure and leaves the function, so a call that returns without
        // throwing cannot pass unnoticed.
        QFAIL("an emoji was written");
    } catch (const EncodingError &error) {
        QVERIFY(error.message().contains(emoji));
    }
}

void TestCsvLine::appendEncodedLineMatchesEncodeLines()
{
    // The list mixes plain card text, an empty line and characters that are easily lost in
    // conversion: the full-width tilde, a circled digit, which Windows-31J adds to plain
    // Shift_JIS, and half-width katakana.
    const QStringList lines{CsvLine::cardHeader(), CsvLine::cardLine(fullCard()), QString(),
                            CsvLine::join({QStringLiteral("～①ｱ"), QStringLiteral("a\"b")})};
    // Starting with content proves that the method appends and does not overwrite what the caller
    // has already gathered.
    QByteArray bytes("kept");
    for (const QString &line : lines)
        CsvLine::appendEncodedLine(bytes, line);
    QCOMPARE(bytes, QByteArray("kept") + CsvLine::encodeLines(lines));
}

void TestCsvLine::appendEncodedLineLeavesBytesOnRefusal()
{
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QByteArray bytes("\"ok\"\r\n");
    try {
        // 備考 can be encoded and stands before the emoji, so a method that wrote character by
        // character into the caller's bytes would leave a partial line behind.
        CsvLine::appendEncodedLine(bytes, CsvLine::quoted(QStringLiteral("備考") + emoji));
        QFAIL("an emoji was written");
    } catch (const EncodingError &error) {
        QVERIFY(error.message().contains(emoji));
    }
    // A caller may catch the error and go on with the lines gathered so far, because the refused
    // one has added nothing.
    QCOMPARE(bytes, QByteArray("\"ok\"\r\n"));
}

QTEST_APPLESS_MAIN(TestCsvLine)
#include "tst_csvline.moc"
