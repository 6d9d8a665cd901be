/*
 * Exercises XlsTemplateWorkbook by opening .xls files, changing cells, saving, and reading the
 * result back with xlrd and with OleContainer. initTestCase makes one large round trip whose
 * result, m_output, most cell tests compare with m_template, the unchanged source. Other tests
 * write small files of their own into m_dir, from a fixture with shared formulas, packed numbers
 * and long strings, or from streams put together by hand with writeOle, record and bof. The last
 * groups cover templates that must be refused, randomly damaged input and saves that fail or
 * replace a file.
 */
#include "olecontainer.h"
#include "xlserror.h"
#include "xlsreadback.h"
#include "xlstemplateworkbook.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <cmath>
#include <set>

namespace {

QString templatePath()
{
    return TestEnvironment::sourceDir() + QStringLiteral("/print/clocklog.xls");
}

// The fixture files hold record kinds that the tests need beyond what the print template offers.
QString fixturePath(const QString &name)
{
    return TestEnvironment::sourceDir() + QStringLiteral("/tests/xls/data/") + name;
}

// Text long enough that its UTF-16 characters fill more than one SST record.
QString longText()
{
    const QString pattern = QStringLiteral("出勤簿のながい備考テキスト。");
    QString text;
    // Appends whole patterns until the text is long enough and then cuts it to exactly 5000
    // characters. At two bytes each that makes 10000 bytes, more than one record can hold.
    while (text.size() < 5000)
        text += pattern;
    return text.left(5000);
}

// Cells the round trip writes into the template's own area; everything else there stays.
const std::set<std::pair<int, int>> EditedTemplateCells = {{2, 1}, {2, 7}, {5, 3}, {6, 5}};

// Builds a compound file from the named streams, in the order given, replacing a file already at
// the path. The tests use it for workbooks that no normal save would produce.
void writeOle(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &streams)
{
    gsf_init();
    GError *error = nullptr;
    GsfOutput *sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), &error);
    // A failed QVERIFY returns from this helper and marks the running test as failed.
    QVERIFY(sink);
    GsfOutfile *ole = gsf_outfile_msole_new(sink);
    for (const auto &[name, data] : streams) {
        // FALSE asks for a stream; TRUE, as used in storagesAreCopiedWithClassIds, would make a
        // storage that can hold children.
        GsfOutput *child = gsf_outfile_new_child(ole, name.constData(), FALSE);
        gsf_output_write(child, size_t(data.size()), reinterpret_cast<const guint8 *>(data.constData()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    // Runs after each child has been closed, because closing the compound file completes it on
    // disk.
    gsf_output_close(GSF_OUTPUT(ole));
    // Closing the compound file closes its sink as well.
    g_object_unref(ole);
    g_object_unref(sink);
}

// Puts the four-byte BIFF header in front of the data: type and length, low byte first. The length
// field has 16 bits, so the data must stay below 65536 bytes.
QByteArray record(quint16 type, const QByteArray &data)
{
    QByteArray out;
    out.append(char(type & 0xFF)).append(char(type >> 8));
    out.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    return out + data;
}

// Makes a BOF record with just the version and the kind of substream filled in and the other 12
// bytes zero. With its header it is 20 bytes long.
QByteArray bof(quint16 version, quint16 kind)
{
    QByteArray data(16, '\0');
    data[0] = char(version & 0xFF);
    data[1] = char(version >> 8);
    data[2] = char(kind & 0xFF);
    data[3] = char(kind >> 8);
    return record(0x0809, data);
}

// Hidden entries are listed too, so a temporary file left behind by a save is noticed. Sorting by
// name makes two listings comparable.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The shared members are set once in initTestCase and only read afterwards. Tests that save use
// file names of their own in m_dir, because the folder lives as long as the test object.
class TestXlsTemplateWorkbook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void structureIsConsistent();
    void cellRoundTrip_data();
    void cellRoundTrip();
    void formulaRoundTrip_data();
    void formulaRoundTrip();
    void longTextGoesOnInContinueRecords();
    void formatsAndXfsAreReused();
    void numberReadsBack();
    void mulBlankSplitKeepsNeighbours();
    void mulRkSplitKeepsNeighbours();
    void templateStringsSurvive();
    void sharedFormulaRangeIsRefused_data();
    void sharedFormulaRangeIsRefused();
    void untouchedTemplateCellsStay();
    void otherSheetsAndStreamsStay();
    void otherSheetIndexFollows();
    void savingWithoutChangesKeepsRecords();
    void storagesAreCopiedWithClassIds();
    void refusesTemplate_data();
    void refusesTemplate();
    void damagedStreamsFailCleanly();
    void failedSaveLeavesNothing_data();
    void failedSaveLeavesNothing();
    void saveReplacesExistingFile();

private:
    QTemporaryDir m_dir;
    XlsReadBack m_template;
    XlsReadBack m_output;
    // Kept so that numberReadsBack can open the saved file again with XlsTemplateWorkbook itself.
    QString m_outputPath;
};

void TestXlsTemplateWorkbook::initTestCase()
{
    TestEnvironment::isolate();
    QVERIFY(m_dir.isValid());
    // Almost nothing here can be judged without the reader, so its absence fails the run instead
    // of skipping it.
    if (XlsReadBack::python().isEmpty())
        QFAIL("python3 with xlrd is needed to read the written files back (Debian: python3-xlrd)");

    m_template = XlsReadBack::read(templatePath());
    QVERIFY2(m_template.isValid(), qPrintable(m_template.error()));

    XlsTemplateWorkbook book = XlsTemplateWorkbook::open(templatePath());
    // Inside the template's own area: B3 and D6 sit in MULBLANK runs, H3 is a single BLANK.
    book.setText(2, 1, QStringLiteral("001. 山田 太郎"));
    book.setText(2, 7, QStringLiteral("2020年7月"));
    // 0.375 is 9:00 as a part of a day. The cell keeps the time format it has in the template, so
    // xlrd reports it as a date.
    book.setNumber(5, 3, 0.375);
    // Gives a format to a blank cell without giving it a value; the cell has to stay blank.
    book.setNumberFormat(6, 5, QStringLiteral("[h]:mm"));

    // Below the template: new rows.
    book.setText(39, 0, QStringLiteral("ASCII text"));
    book.setText(39, 1, QStringLiteral("日本語のテキスト"));
    // An empty text is still a text cell, not a blank one, and cellRoundTrip expects it as such.
    book.setText(39, 2, QString());
    book.setText(39, 3, longText());
    book.setText(39, 4, QStringLiteral("ﾊﾝｶｸ・全角 mixed"));
    // First a text, then a number in the same cell: the later call wins, and the cell must not
    // appear twice.
    book.setText(39, 5, QStringLiteral("上書きされる"));
    book.setNumber(39, 5, 7);

    book.setNumber(40, 0, 0);
    book.setNumber(40, 1, -1.5);
    // 1e300 and pi need the full eight-byte double, while 0 and -1.5 would also fit a shorter
    // number form.
    book.setNumber(40, 2, 1e300);
    book.setNumber(40, 3, 44000.75);
    book.setNumber(40, 4, M_PI);

    book.setNumber(41, 0, 1234.5678);
    book.setNumberFormat(41, 0, QStringLiteral("0.000"));
    // The cell does not exist yet, so setting a format has to create a blank cell to carry it.
    book.setNumberFormat(41, 1, QStringLiteral("[h]:mm"));
    book.setNumber(41, 2, 1.25);
    book.setNumberFormat(41, 2, QStringLiteral("[h]:mm"));
    book.setNumber(41, 3, 2.5);
    book.setNumberFormat(41, 3, QStringLiteral("0.00"));
    book.setNumber(41, 4, 44000);
    book.setNumberFormat(41, 4, QStringLiteral("yyyy\"年\"m\"月\"d\"日\""));

    // The last argument is the result stored with the formula. Row index 40 is row 41 in formulas,
    // so A41 is 0 and B41 is -1.5, and both sums give -1.5.
    book.setFormula(42, 0, QStringLiteral("A41+B41"), -1.5);
    book.setFormula(42, 1, QStringLiteral("SUM(A41:B41)"), -1.5);
    book.setFormula(42, 2, QStringLiteral("IF(AND((D43<>\"\"),(E43<>\"\")),(E43-D43)*24-F43,0)"), 0);
    book.setFormula(42, 3, QStringLiteral("E5-D5-F5"), 0);
    // A41 holds 0, so the condition is true and the stored result is 1.
    book.setFormula(42, 4, QStringLiteral("IF(A41=0,1,2)"), 1);

    // Written out of order; the file must still hold them sorted.
    book.setText(44, 9, QStringLiteral("J45"));
    book.setText(44, 8, QStringLiteral("I45"));
    book.setText(44, 10, QStringLiteral("K45"));

    // Enough strings for several SST records and EXTSST buckets.
    for (int i = 0; i < 400; ++i)
        book.setText(50 + i, 6, QStringLiteral("文字列 %1").arg(i));

    m_outputPath = m_dir.filePath(QStringLiteral("roundtrip.xls"));
    book.save(m_outputPath);
    m_output = XlsReadBack::read(m_outputPath);
    QVERIFY2(m_output.isValid(), qPrintable(m_output.error()));
}

// Checks the bookkeeping around the cells, which a lenient reader might ignore: string totals, row
// blocks, the used area and the spans in the row records.
void TestXlsTemplateWorkbook::structureIsConsistent()
{
    QVERIFY2(m_template.problems().isEmpty(), qPrintable(m_template.problems().join(QLatin1Char('\n'))));
    QVERIFY2(m_output.problems().isEmpty(), qPrintable(m_output.problems().join(QLatin1Char('\n'))));
    const QJsonObject json = m_output.json();
    // Every LABELSST counts once in the SST total.
    QCOMPARE(json.value(QStringLiteral("sstTotal")).toInt(),
             json.value(QStringLiteral("labelSstCount")).toInt());
    const QJsonObject sheet = json.value(QStringLiteral("sheets")).toArray().at(0).toObject();
    QVERIFY(sheet.value(QStringLiteral("index")).toBool());
    // Rows 1 to 36 and 40 to 450: blocks 0, 1, 2 (rows 65 to 96) ... up to row 449 in block 14.
    QCOMPARE(sheet.value(QStringLiteral("dbcells")).toInt(), 15);
    QCOMPARE(sheet.value(QStringLiteral("rwMic")).toInt(), 0);
    // The upper ends are exclusive: the last row is 449, so 450 is stored. Likewise the last
    // column is K, index 10, and the area ends at 11.
    QCOMPARE(sheet.value(QStringLiteral("rwMac")).toInt(), 450);
    const QJsonArray dimensions = sheet.value(QStringLiteral("dimensions")).toArray().at(0).toArray();
    QCOMPARE(dimensions.at(0).toInt(), 0);
    QCOMPARE(dimensions.at(1).toInt(), 450);
    QCOMPARE(dimensions.at(2).toInt(), 0);
    QCOMPARE(dimensions.at(3).toInt(), 11);
    // New rows got ROW records spanning their cells; row 45 holds I, J and K.
    const QJsonObject rows = sheet.value(QStringLiteral("rows")).toObject();
    QCOMPARE(rows.value(QStringLiteral("44")).toArray(), QJsonArray({8, 11}));
    QCOMPARE(rows.value(QStringLiteral("449")).toArray(), QJsonArray({6, 7}));
    // B3 was in the template's run B3:E3; the span of row 3 stays A to H.
    QCOMPARE(rows.value(QStringLiteral("2")).toArray(), QJsonArray({0, 8}));
}

void TestXlsTemplateWorkbook::cellRoundTrip_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // The type depends on the format too: 44000.75 under General is a number, while 44000 under a
    // date format and 1.25 under [h]:mm are reported as dates.
    QTest::addColumn<int>("type"); // xlrd: 1 text, 2 number, 3 date, 6 blank
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");

    // The expected values repeat what initTestCase wrote, so a change there has to be made here as
    // well.
    QTest::newRow("B3 employee") << 2 << 1 << 1 << QVariant(QStringLiteral("001. 山田 太郎"))
                                 << QStringLiteral("General");
    QTest::newRow("H3 month") << 2 << 7 << 1 << QVariant(QStringLiteral("2020年7月"))
                              << QStringLiteral("General");
    QTest::newRow("D6 time") << 5 << 3 << 3 << QVariant(0.375) << QStringLiteral("h:mm");
    // A blank cell has no value and compares as empty text. The type column is what tells it from
    // the empty text cell in row 39.
    QTest::newRow("F7 formatted blank") << 6 << 5 << 6 << QVariant(QString()) << QStringLiteral("[h]:mm");
    QTest::newRow("ascii") << 39 << 0 << 1 << QVariant(QStringLiteral("ASCII text"))
                           << QStringLiteral("General");
    QTest::newRow("japanese") << 39 << 1 << 1 << QVariant(QStringLiteral("日本語のテキスト"))
                              << QStringLiteral("General");
    QTest::newRow("empty text") << 39 << 2 << 1 << QVariant(QString()) << QStringLiteral("General");
    QTest::newRow("long text") << 39 << 3 << 1 << QVariant(longText()) << QStringLiteral("General");
    QTest::newRow("half-width kana") << 39 << 4 << 1 << QVariant(QStringLiteral("ﾊﾝｶｸ・全角 mixed"))
                                     << QStringLiteral("General");
    QTest::newRow("text overwritten by number") << 39 << 5 << 2 << QVariant(7.0) << QStringLiteral("General");
    QTest::newRow("zero") << 40 << 0 << 2 << QVariant(0.0) << QStringLiteral("General");
    QTest::newRow("negative") << 40 << 1 << 2 << QVariant(-1.5) << QStringLiteral("General");
    QTest::newRow("huge") << 40 << 2 << 2 << QVariant(1e300) << QStringLiteral("General");
    QTest::newRow("date-time serial") << 40 << 3 << 2 << QVariant(44000.75) << QStringLiteral("General");
    QTest::newRow("pi") << 40 << 4 << 2 << QVariant(M_PI) << QStringLiteral("General");
    QTest::newRow("new format") << 41 << 0 << 2 << QVariant(1234.5678) << QStringLiteral("0.000");
    QTest::newRow("format on new blank") << 41 << 1 << 6 << QVariant(QString()) << QStringLiteral("[h]:mm");
    QTest::newRow("duration") << 41 << 2 << 3 << QVariant(1.25) << QStringLiteral("[h]:mm");
    QTest::newRow("template's format") << 41 << 3 << 2 << QVariant(2.5) << QStringLiteral("0.00");
    QTest::newRow("japanese format") << 41 << 4 << 3 << QVariant(44000.0)
                                     << QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    QTest::newRow("sorted J45") << 44 << 9 << 1 << QVariant(QStringLiteral("J45"))
                                << QStringLiteral("General");
    QTest::newRow("sorted I45") << 44 << 8 << 1 << QVariant(QStringLiteral("I45"))
                                << QStringLiteral("General");
    QTest::newRow("first of many") << 50 << 6 << 1 << QVariant(QStringLiteral("文字列 0"))
                                   << QStringLiteral("General");
    QTest::newRow("last of many") << 449 << 6 << 1 << QVariant(QStringLiteral("文字列 399"))
                                  << QStringLiteral("General");
}

void TestXlsTemplateWorkbook::cellRoundTrip()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, format);

    const QJsonObject cell = m_output.cell(0, row, column);
    // Tells a cell that is absent from one with wrong content; without this check a missing cell
    // would look like type 0.
    QVERIFY2(!cell.isEmpty(), "xlrd has no such cell");
    QCOMPARE(cell.value(QStringLiteral("type")).toInt(), type);
    QCOMPARE(cell.value(QStringLiteral("format")).toString(), format);
    // The QVariant's type selects the comparison, so numbers in the table must be written as
    // doubles: 7.0, not 7.
    if (value.typeId() == QMetaType::Double)
        QCOMPARE(cell.value(QStringLiteral("value")).toDouble(), value.toDouble());
    else
        QCOMPARE(cell.value(QStringLiteral("value")).toString(), value.toString());
}

void TestXlsTemplateWorkbook::formulaRoundTrip_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text"); // as xlrd decompiles it
    QTest::addColumn<double>("cached");

    QTest::newRow("sum of two cells") << 42 << 0 << QStringLiteral("A41+B41") << -1.5;
    QTest::newRow("SUM") << 42 << 1 << QStringLiteral("SUM(A41:B41)") << -1.5;
    // The text differs from what was passed in: xlrd shows constants as floating-point numbers and
    // leaves out the parentheses around the two comparisons.
    QTest::newRow("decimal formula") << 42 << 2
                                     << QStringLiteral("IF(AND(D43<>\"\",E43<>\"\"),(E43-D43)*24.0-F43,0.0)")
                                     << 0.0;
    QTest::newRow("hours and minutes") << 42 << 3 << QStringLiteral("E5-D5-F5") << 0.0;
    QTest::newRow("IF") << 42 << 4 << QStringLiteral("IF(A41=0.0,1.0,2.0)") << 1.0;
}

void TestXlsTemplateWorkbook::formulaRoundTrip()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(double, cached);

    QCOMPARE(m_output.formula(0, row, column), text);
    const QJsonObject cell = m_output.cell(0, row, column);
    // The cells have the General format, so the stored results come back as numbers.
    QCOMPARE(cell.value(QStringLiteral("type")).toInt(), 2);
    // xlrd does not calculate. This is the result that initTestCase handed to setFormula.
    QCOMPARE(cell.value(QStringLiteral("value")).toDouble(), cached);
}

void TestXlsTemplateWorkbook::longTextGoesOnInContinueRecords()
{
    const QJsonObject json = m_output.json();
    const QJsonArray texts = json.value(QStringLiteral("sstTexts")).toArray();
    QVERIFY(texts.contains(QJsonValue(longText())));
    // 5000 UTF-16 characters alone take more than one 8224-byte record, and the reader above
    // has walked every CONTINUE with its option byte.
    QVERIFY(json.value(QStringLiteral("sstUnique")).toInt() >= 3 + 400 + 8);
    // The count in the table's header must agree with the number of strings actually found.
    QCOMPARE(texts.size(), json.value(QStringLiteral("sstUnique")).toInt());
}

void TestXlsTemplateWorkbook::formatsAndXfsAreReused()
{
    // "[h]:mm" on two cells of the same base format: one derived XF.
    QCOMPARE(m_output.cell(0, 41, 2).value(QStringLiteral("xf")).toInt(),
             m_output.cell(0, 41, 1).value(QStringLiteral("xf")).toInt());
    // "0.00" exists in the template: no second FORMAT with that text.
    const QJsonObject formats = m_output.json().value(QStringLiteral("formats")).toObject();
    int zeroDotZeroZero = 0;
    // Counts the formats with this text in the output and in the template. Equal counts mean that
    // setNumberFormat found the existing one and added none.
    for (const QJsonValue &format : formats)
        zeroDotZeroZero += format.toString() == QStringLiteral("0.00") ? 1 : 0;
    const QJsonObject templateFormats = m_template.json().value(QStringLiteral("formats")).toObject();
    int templateCount = 0;
    for (const QJsonValue &format : templateFormats)
        templateCount += format.toString() == QStringLiteral("0.00") ? 1 : 0;
    QCOMPARE(zeroDotZeroZero, templateCount);
    // New formats take indexes after the template's own custom formats.
    QVERIFY(templateFormats.contains(QStringLiteral("167")));
    QVERIFY(!templateFormats.contains(QStringLiteral("168")));
    QCOMPARE(formats.value(QStringLiteral("168")).toString(), QStringLiteral("[h]:mm"));

    // A derived XF is the base XF with only the number format changed.
    const QJsonArray xfs = m_output.json().value(QStringLiteral("xfs")).toArray();
    const QJsonArray templateXfs = m_template.json().value(QStringLiteral("xfs")).toArray();
    const int derived = m_output.cell(0, 6, 5).value(QStringLiteral("xf")).toInt();
    const int base = m_template.cell(0, 6, 5).value(QStringLiteral("xf")).toInt();
    // New XFs are appended behind the template's. Cells refer to XFs by position, so inserting one
    // earlier would change the look of cells on both sheets.
    QVERIFY(derived >= templateXfs.size());
    QByteArray expected = QByteArray::fromHex(templateXfs.at(base).toString().toLatin1());
    // Bytes 2 and 3 hold the format index, low byte first. Bit 0x04 in byte 9 marks the number
    // format as the cell's own and not taken from its style.
    expected[2] = char(168);
    expected[3] = 0;
    expected[9] = char(quint8(expected[9]) | 0x04);
    QCOMPARE(QByteArray::fromHex(xfs.at(derived).toString().toLatin1()).toHex(' '), expected.toHex(' '));
    // The template's XFs stay where they were.
    for (int i = 0; i < templateXfs.size(); ++i)
        QCOMPARE(xfs.at(i).toString(), templateXfs.at(i).toString());
}

// Reads with XlsTemplateWorkbook itself, not with xlrd. number() gives the stored number or
// formula result, and nullopt for text, blank cells and cells that do not exist.
void TestXlsTemplateWorkbook::numberReadsBack()
{
    XlsTemplateWorkbook book = XlsTemplateWorkbook::open(m_outputPath);
    QCOMPARE(book.number(5, 3), std::optional<double>(0.375));
    QCOMPARE(book.number(42, 4), std::optional<double>(1.0));
    QCOMPARE(book.number(39, 0), std::nullopt); // text
    QCOMPARE(book.number(6, 5), std::nullopt);  // blank
    // Far below the last row, so there is no row to look in; this must give nullopt and not throw.
    QCOMPARE(book.number(1000, 0), std::nullopt);
    QVERIFY(!book.uses1904DateSystem());

    XlsTemplateWorkbook numbers = XlsTemplateWorkbook::open(fixturePath(QStringLiteral("sharedformula.xls")));
    QCOMPARE(numbers.number(0, 1), std::optional<double>(2.5)); // RK inside a MULRK
    QCOMPARE(numbers.number(0, 3), std::optional<double>(-4.0));
    QCOMPARE(numbers.number(3, 6), std::optional<double>(80.0)); // shared formula's cached value
}

// A MULBLANK record packs neighbouring blank cells of one row. Writing into the middle of it has
// to split the record without losing the formats of the other cells.
void TestXlsTemplateWorkbook::mulBlankSplitKeepsNeighbours()
{
    const QJsonArray runs = m_output.json()
                                .value(QStringLiteral("sheets"))
                                .toArray()
                                .at(0)
                                .toObject()
                                .value(QStringLiteral("mulblank"))
                                .toArray();
    // Row 3: B3 taken out of B3:E3; row 6: D6 out of B6:H6; row 7: F7 out of B7:H7.
    QVERIFY(runs.contains(QJsonArray({2, 2, 4})));
    QVERIFY(runs.contains(QJsonArray({5, 1, 2})));
    QVERIFY(runs.contains(QJsonArray({5, 4, 7})));
    // F7 received a format only, but that changes its XF, so it leaves the run like a written cell
    // does.
    QVERIFY(runs.contains(QJsonArray({6, 1, 4})));
    QVERIFY(runs.contains(QJsonArray({6, 6, 7})));
    // Untouched runs are written back whole.
    QVERIFY(runs.contains(QJsonArray({7, 1, 7})));
    // The neighbours on both sides of the split cells: each must still be blank and have the XF it
    // has in the template.
    for (const auto &[row, column] : std::vector<std::pair<int, int>>{
             {2, 2}, {2, 3}, {2, 4}, {5, 1}, {5, 2}, {5, 4}, {5, 7}, {6, 4}, {6, 6}}) {
        QCOMPARE(m_output.cell(0, row, column).value(QStringLiteral("xf")).toInt(),
                 m_template.cell(0, row, column).value(QStringLiteral("xf")).toInt());
        QCOMPARE(m_output.cell(0, row, column).value(QStringLiteral("type")).toInt(), 6);
    }
    // The written cells keep the format they had.
    QCOMPARE(m_output.cell(0, 2, 1).value(QStringLiteral("xf")).toInt(),
             m_template.cell(0, 2, 1).value(QStringLiteral("xf")).toInt());
    QCOMPARE(m_output.cell(0, 5, 3).value(QStringLiteral("xf")).toInt(),
             m_template.cell(0, 5, 3).value(QStringLiteral("xf")).toInt());
}

// The same splitting for packed numbers: B1 is overwritten, and the values and formats of A1, C1
// and D1 must not shift.
void TestXlsTemplateWorkbook::mulRkSplitKeepsNeighbours()
{
    const QString source = fixturePath(QStringLiteral("sharedformula.xls"));
    const XlsReadBack before = XlsReadBack::read(source);
    QVERIFY2(before.isValid(), qPrintable(before.error()));
    XlsTemplateWorkbook book = XlsTemplateWorkbook::open(source);
    book.setNumber(0, 1, 99);
    const QString path = m_dir.filePath(QStringLiteral("mulrk.xls"));
    book.save(path);
    const XlsReadBack after = XlsReadBack::read(path);
    QVERIFY2(after.isValid(), qPrintable(after.error()));
    QVERIFY2(after.problems().isEmpty(), qPrintable(after.problems().join(QLatin1Char('\n'))));

    const QJsonObject sheet = after.json().value(QStringLiteral("sheets")).toArray().at(0).toObject();
    // One MULRK record, row 0 from column 2 to 3. Appended, not QJsonArray({QJsonArray(...)}):
    // clang reads a braced list of one array as a copy of that array, GCC as a list holding it.
    QJsonArray oneRecord;
    oneRecord.append(QJsonArray({0, 2, 3}));
    QCOMPARE(sheet.value(QStringLiteral("mulrk")).toArray(), oneRecord);
    // Only the second value is new. The others are the fixture's, and the order shows that no
    // number moved to a neighbouring column.
    const QList<double> values = {1, 99, 3, -4};
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(after.cell(0, 0, column).value(QStringLiteral("value")).toDouble(), values[column]);
        QCOMPARE(after.cell(0, 0, column).value(QStringLiteral("xf")).toInt(),
                 before.cell(0, 0, column).value(QStringLiteral("xf")).toInt());
    }
}

void TestXlsTemplateWorkbook::templateStringsSurvive()
{
    // The fixture's SST holds a 9600-character text in 8-bit form split over a CONTINUE, and a
    // text with formatting runs; both must come back as they were after new strings join them.
    const QString source = fixturePath(QStringLiteral("sharedformula.xls"));
    const XlsReadBack before = XlsReadBack::read(source);
    QVERIFY2(before.isValid(), qPrintable(before.error()));
    XlsTemplateWorkbook book = XlsTemplateWorkbook::open(source);
    // Adds 50 strings that the fixture does not contain, in rows 20 to 69, so the string table has
    // to be written anew with the old entries in front of new ones or among them.
    for (int i = 0; i < 50; ++i)
        book.setText(20 + i, 0, QStringLiteral("追加 %1").arg(i));
    const QString path = m_dir.filePath(QStringLiteral("strings.xls"));
    book.save(path);
    const XlsReadBack after = XlsReadBack::read(path);
    QVERIFY2(after.isValid(), qPrintable(after.error()));
    QVERIFY2(after.problems().isEmpty(), qPrintable(after.problems().join(QLatin1Char('\n'))));

    const QJsonObject longText = before.cell(0, 6, 0);
    QCOMPARE(longText.value(QStringLiteral("value")).toString().size(), 9600);
    // Compares the whole cell object, so the format index and position are covered along with the
    // text.
    QCOMPARE(after.cell(0, 6, 0), longText);
    const QJsonObject rich = before.cell(0, 7, 0);
    // Makes sure the fixture still has formatting runs; otherwise the next comparison would hold
    // even if runs were dropped.
    QVERIFY(!rich.value(QStringLiteral("runs")).toArray().isEmpty());
    QCOMPARE(after.cell(0, 7, 0), rich);
    QCOMPARE(after.cell(0, 69, 0).value(QStringLiteral("value")).toString(), QStringLiteral("追加 49"));
    const QJsonArray texts = after.json().value(QStringLiteral("sstTexts")).toArray();
    // Exactly 50 more strings: none of the old ones was lost, merged or stored a second time.
    QCOMPARE(texts.size(), before.json().value(QStringLiteral("sstTexts")).toArray().size() + 50);
}

// The shared formula of the fixture covers G1 to G6, which is column 6 and the rows 0 to 5. The
// rows pick its first cell, one in the middle and the last.
void TestXlsTemplateWorkbook::sharedFormulaRangeIsRefused_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("cell holding SHRFMLA") << 0 << 6;
    QTest::newRow("cell inside the range") << 3 << 6;
    QTest::newRow("last cell of the range") << 5 << 6;
}

void TestXlsTemplateWorkbook::sharedFormulaRangeIsRefused()
{
    QFETCH(int, row);
    QFETCH(int, column);
    const QString source = fixturePath(QStringLiteral("sharedformula.xls"));
    XlsTemplateWorkbook book = XlsTemplateWorkbook::open(source);
    // Cells in the range take their formula from one common record, so replacing a single one is
    // refused, whichever setter is used.
    QVERIFY_THROWS_EXCEPTION(XlsError, book.setNumber(row, column, 1));
    QVERIFY_THROWS_EXCEPTION(XlsError, book.setText(row, column, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(XlsError, book.setFormula(row, column, QStringLiteral("1"), 1));

    // Next to the range is fine, and the shared formula survives the rewrite of its rows.
    book.setNumber(row, column + 1, 5);
    const QString path = m_dir.filePath(QStringLiteral("shared-%1.xls").arg(row));
    book.save(path);
    const XlsReadBack after = XlsReadBack::read(path);
    QVERIFY2(after.isValid(), qPrintable(after.error()));
    QVERIFY2(after.problems().isEmpty(), qPrintable(after.problems().join(QLatin1Char('\n'))));
    // The fixture's results are 20, 40 and so on up to 120 for the six rows.
    for (int r = 0; r < 6; ++r)
        QCOMPARE(after.cell(0, r, 6).value(QStringLiteral("value")).toDouble(), 20.0 * (r + 1));
    QCOMPARE(after.cell(0, row, column + 1).value(QStringLiteral("value")).toDouble(), 5.0);
    const QJsonArray records = after.json()
                                   .value(QStringLiteral("sheets"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("records"))
                                   .toArray();
    int sharedAt = -1;
    for (int i = 0; i < records.size(); ++i) {
        // 0x04BC is the SHRFMLA record. It has to come directly after a FORMULA record, type
        // 0x0006, as that is how readers connect the two.
        if (records.at(i).toArray().at(0).toInt() == 0x04BC)
            sharedAt = i;
    }
    QVERIFY(sharedAt > 0);
    QCOMPARE(records.at(sharedAt - 1).toArray().at(0).toInt(), 0x0006);
}

void TestXlsTemplateWorkbook::untouchedTemplateCellsStay()
{
    int compared = 0;
    for (const QJsonValue &value : m_template.cells(0)) {
        const QJsonObject cell = value.toObject();
        const int row = cell.value(QStringLiteral("r")).toInt();
        const int column = cell.value(QStringLiteral("c")).toInt();
        // Cells that initTestCase changed on purpose are left out; for the rest type, value,
        // format and font have to agree.
        if (EditedTemplateCells.count({row, column}))
            continue;
        const QJsonObject written = m_output.cell(0, row, column);
        QCOMPARE(written.value(QStringLiteral("type")), cell.value(QStringLiteral("type")));
        QCOMPARE(written.value(QStringLiteral("value")), cell.value(QStringLiteral("value")));
        QCOMPARE(written.value(QStringLiteral("xf")), cell.value(QStringLiteral("xf")));
        QCOMPARE(written.value(QStringLiteral("font")), cell.value(QStringLiteral("font")));
        ++compared;
    }
    // Guards against a loop that passes because it compared few cells or none.
    QVERIFY(compared > 250);
    const QJsonArray merged = m_template.json()
                                  .value(QStringLiteral("cells"))
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(QStringLiteral("merged"))
                                  .toArray();
    // If the template had no merged cells the comparison below would prove nothing.
    QVERIFY(!merged.isEmpty());
    QCOMPARE(m_output.json()
                 .value(QStringLiteral("cells"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(QStringLiteral("merged")),
             QJsonValue(merged));
}

// Editing the first sheet must not reach anything else in the file: the second sheet, the global
// records, the other streams and the class id.
void TestXlsTemplateWorkbook::otherSheetsAndStreamsStay()
{
    const QJsonObject before = m_template.json();
    const QJsonObject after = m_output.json();
    QCOMPARE(after.value(QStringLiteral("sheetNames")).toArray(),
             QJsonArray({QStringLiteral("出勤簿"), QStringLiteral("メモ")}));
    // The second sheet: same records byte for byte, same cells.
    QCOMPARE(
        after.value(QStringLiteral("sheets")).toArray().at(1).toObject().value(QStringLiteral("digest")),
        before.value(QStringLiteral("sheets")).toArray().at(1).toObject().value(QStringLiteral("digest")));
    QCOMPARE(after.value(QStringLiteral("cells")).toArray().at(1),
             before.value(QStringLiteral("cells")).toArray().at(1));
    QCOMPARE(m_output.cell(1, 2, 1).value(QStringLiteral("value")).toDouble(), 37.5);
    // Globals other than strings, formats and sheet positions: unchanged.
    QCOMPARE(after.value(QStringLiteral("globalsDigest")), before.value(QStringLiteral("globalsDigest")));
    // Other OLE streams and the root's class id.
    QCOMPARE(after.value(QStringLiteral("streams")), before.value(QStringLiteral("streams")));
    // Fixes the number of streams, so that a reader finding no streams in either file cannot pass
    // for agreement.
    QCOMPARE(after.value(QStringLiteral("streams")).toObject().size(), 4);
    QCOMPARE(after.value(QStringLiteral("rootClassId")), before.value(QStringLiteral("rootClassId")));
    QCOMPARE(after.value(QStringLiteral("datemode")).toInt(), 0);
}

// An INDEX record holds absolute positions in the stream. When something in front of a sheet
// grows, the positions in that sheet's INDEX have to be moved along.
void TestXlsTemplateWorkbook::otherSheetIndexFollows()
{
    // First give the second sheet an INDEX and DBCELLs by editing it ...
    XlsTemplateWorkbook memo = XlsTemplateWorkbook::open(templatePath(), 1);
    memo.setText(5, 0, QStringLiteral("追記"));
    const QString first = m_dir.filePath(QStringLiteral("memo.xls"));
    memo.save(first);
    const XlsReadBack withIndex = XlsReadBack::read(first);
    QVERIFY2(withIndex.isValid(), qPrintable(withIndex.error()));
    QVERIFY2(withIndex.problems().isEmpty(), qPrintable(withIndex.problems().join(QLatin1Char('\n'))));
    const QJsonObject memoSheet = withIndex.json().value(QStringLiteral("sheets")).toArray().at(1).toObject();
    QVERIFY(memoSheet.value(QStringLiteral("index")).toBool());
    // The small second sheet stays within the first 32 rows, so it needs a single DBCELL.
    QCOMPARE(memoSheet.value(QStringLiteral("dbcells")).toInt(), 1);
    QCOMPARE(withIndex.cell(1, 5, 0).value(QStringLiteral("value")).toString(), QStringLiteral("追記"));

    // ... then grow the first sheet: the second sheet moves and its INDEX must follow.
    XlsTemplateWorkbook book = XlsTemplateWorkbook::open(first);
    // Adds 200 rows and 200 new strings, which lengthens both the first sheet and the string table
    // in front of it.
    for (int i = 0; i < 200; ++i)
        book.setText(60 + i, 1, QStringLiteral("行 %1").arg(i));
    const QString second = m_dir.filePath(QStringLiteral("memo-moved.xls"));
    book.save(second);
    const XlsReadBack moved = XlsReadBack::read(second);
    QVERIFY2(moved.isValid(), qPrintable(moved.error()));
    QVERIFY2(moved.problems().isEmpty(), qPrintable(moved.problems().join(QLatin1Char('\n'))));
    QCOMPARE(moved.json()
                 .value(QStringLiteral("sheets"))
                 .toArray()
                 .at(1)
                 .toObject()
                 .value(QStringLiteral("digest")),
             memoSheet.value(QStringLiteral("digest")));
    // Confirms the premise: the stream did get longer, so the second sheet had a reason to move.
    QVERIFY(moved.json().value(QStringLiteral("streamSize")).toInt() >
            withIndex.json().value(QStringLiteral("streamSize")).toInt());
}

void TestXlsTemplateWorkbook::savingWithoutChangesKeepsRecords()
{
    const QString path = m_dir.filePath(QStringLiteral("unchanged.xls"));
    // No setter is called between open and save, so differences can come only from the writing
    // itself.
    XlsTemplateWorkbook::open(templatePath()).save(path);
    const XlsReadBack after = XlsReadBack::read(path);
    QVERIFY2(after.isValid(), qPrintable(after.error()));
    QVERIFY2(after.problems().isEmpty(), qPrintable(after.problems().join(QLatin1Char('\n'))));
    const QJsonObject a = after.json();
    const QJsonObject b = m_template.json();
    // The edited sheet gains only INDEX and DBCELL records; the cell records are the same bytes.
    for (int sheet = 0; sheet < 2; ++sheet) {
        QCOMPARE(a.value(QStringLiteral("sheets"))
                     .toArray()
                     .at(sheet)
                     .toObject()
                     .value(QStringLiteral("digestWithoutIndexes")),
                 b.value(QStringLiteral("sheets"))
                     .toArray()
                     .at(sheet)
                     .toObject()
                     .value(QStringLiteral("digestWithoutIndexes")));
    }
    // The template's rows 0 to 35 touch two blocks of 32 rows, hence two DBCELL records.
    QCOMPARE(
        a.value(QStringLiteral("sheets")).toArray().at(0).toObject().value(QStringLiteral("dbcells")).toInt(),
        2);
    QCOMPARE(a.value(QStringLiteral("globalsDigest")), b.value(QStringLiteral("globalsDigest")));
    QCOMPARE(a.value(QStringLiteral("sstTexts")), b.value(QStringLiteral("sstTexts")));
    // The total counts uses of strings and not distinct ones, so it also shows that no text cell
    // was lost or doubled.
    QCOMPARE(a.value(QStringLiteral("sstTotal")), b.value(QStringLiteral("sstTotal")));
    QCOMPARE(a.value(QStringLiteral("xfs")), b.value(QStringLiteral("xfs")));
    QCOMPARE(a.value(QStringLiteral("formats")), b.value(QStringLiteral("formats")));
    QCOMPARE(a.value(QStringLiteral("cells")), b.value(QStringLiteral("cells")));
}

void TestXlsTemplateWorkbook::storagesAreCopiedWithClassIds()
{
    // The template's streams plus a storage tree such as embedded objects leave behind.
    const OleContainer source = OleContainer::read(templatePath());
    const QString path = m_dir.filePath(QStringLiteral("storages.xls"));
    const QByteArray outerId = QByteArray::fromHex("0c000300000000000c00000000000046");
    const QByteArray innerId = QByteArray::fromHex("11223344556677889900aabbccddeeff");
    // 5000 bytes lie above the 4096-byte limit under which compound files keep streams in the
    // small-sector area, so this one is stored in ordinary sectors.
    const QByteArray payload(5000, 'p');
    {
        gsf_init();
        GsfOutput *sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
        QVERIFY(sink);
        GsfOutfile *ole = gsf_outfile_msole_new(sink);
        // The control character stands in a literal of its own because a hex escape takes in the
        // hex digits that follow: written together, the D of Document and the C of CompObj would
        // become part of the number.
        for (const char *name : {"Workbook",
                                 "\x05"
                                 "SummaryInformation",
                                 "\x05"
                                 "DocumentSummaryInformation",
                                 "\x01"
                                 "CompObj"}) {
            const QByteArray data = source.child(name)->data;
            GsfOutput *child = gsf_outfile_new_child(ole, name, FALSE);
            gsf_output_write(child, size_t(data.size()), reinterpret_cast<const guint8 *>(data.constData()));
            gsf_output_close(child);
            g_object_unref(child);
        }
        // Builds a storage within a storage with a stream at the bottom. Each storage has its own
        // class id, so a mix-up of the two levels would show.
        GsfOutput *outer = gsf_outfile_new_child(ole, "ObjectPool", TRUE);
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(outer),
                                       reinterpret_cast<const guint8 *>(outerId.constData()));
        GsfOutput *inner = gsf_outfile_new_child(GSF_OUTFILE(outer), "_1234", TRUE);
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(inner),
                                       reinterpret_cast<const guint8 *>(innerId.constData()));
        GsfOutput *stream = gsf_outfile_new_child(GSF_OUTFILE(inner),
                                                  "\x01"
                                                  "Ole10Native",
                                                  FALSE);
        gsf_output_write(stream, size_t(payload.size()),
                         reinterpret_cast<const guint8 *>(payload.constData()));
        // Closed from the inside out, since a storage has to be finished after its children and
        // the file after its storages.
        for (GsfOutput *output : {stream, inner, outer, GSF_OUTPUT(ole)}) {
            gsf_output_close(output);
            g_object_unref(output);
        }
        g_object_unref(sink);
    }

    XlsTemplateWorkbook book = XlsTemplateWorkbook::open(path);
    // Changes one cell, so the save has to rewrite the Workbook stream and copy the rest.
    book.setText(2, 1, QStringLiteral("埋め込みあり"));
    const QString saved = m_dir.filePath(QStringLiteral("storages-saved.xls"));
    book.save(saved);

    const OleContainer result = OleContainer::read(saved);
    // child() gives a pointer that is checked before use; a missing storage fails the test here.
    const OleContainer::Entry *outer = result.child("ObjectPool");
    QVERIFY(outer && outer->storage);
    QCOMPARE(outer->classId.toHex(), outerId.toHex());
    // One child on each level: nothing was dropped, and nothing was moved up or added while
    // copying.
    QCOMPARE(outer->children.size(), size_t(1));
    const OleContainer::Entry &inner = outer->children.front();
    QCOMPARE(inner.name, QByteArray("_1234"));
    QVERIFY(inner.storage);
    QCOMPARE(inner.classId.toHex(), innerId.toHex());
    QCOMPARE(inner.children.size(), size_t(1));
    QCOMPARE(inner.children.front().name, QByteArray("\x01"
                                                     "Ole10Native"));
    QCOMPARE(inner.children.front().data, payload);
    // The workbook itself must be readable as well, with the edit in place.
    const XlsReadBack written = XlsReadBack::read(saved);
    QVERIFY2(written.isValid(), qPrintable(written.error()));
    QCOMPARE(written.cell(0, 2, 1).value(QStringLiteral("value")).toString(), QStringLiteral("埋め込みあり"));
}

// Each kind names a way to spoil the file, which refusesTemplate then carries out. The messages
// have to tell the cases apart, so a part of the text is expected for each.
void TestXlsTemplateWorkbook::refusesTemplate_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected"); // part of the message

    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("見つかりません");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("ファイルではありません");
    QTest::newRow("empty file") << QStringLiteral("empty")
                                << QStringLiteral("Excel 97-2003 形式 (.xls) のファイルではありません");
    QTest::newRow("text file") << QStringLiteral("text")
                               << QStringLiteral("Excel 97-2003 形式 (.xls) のファイルではありません");
    QTest::newRow("Excel 5.0 Book stream") << QStringLiteral("book") << QStringLiteral("Excel 5.0/95");
    QTest::newRow("BIFF5 in Workbook") << QStringLiteral("biff5") << QStringLiteral("古い形式");
    QTest::newRow("encrypted") << QStringLiteral("encrypted") << QStringLiteral("暗号化");
    QTest::newRow("no Workbook stream")
        << QStringLiteral("noworkbook") << QStringLiteral("Workbook ストリーム");
    QTest::newRow("truncated stream") << QStringLiteral("truncated") << QStringLiteral("壊れています");
    QTest::newRow("no such worksheet")
        << QStringLiteral("worksheet") << QStringLiteral("ワークシートがありません");
}

void TestXlsTemplateWorkbook::refusesTemplate()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);

    const QString path = m_dir.filePath(QStringLiteral("bad-%1.xls").arg(kind));
    const QByteArray workbook = OleContainer::read(templatePath()).child("Workbook")->data;
    // Stays 0 for the damaged files; the worksheet case opens an intact template and asks for a
    // sheet it does not have.
    int worksheet = 0;
    if (kind == QStringLiteral("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QStringLiteral("empty") || kind == QStringLiteral("text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QStringLiteral("text"))
            file.write(QStringLiteral("社員,日付\n001,2020/07/01\n").toUtf8());
    } else if (kind == QStringLiteral("book")) {
        // A minimal stream of the older format: a BOF with version 0x0500 and the closing EOF
        // record. Under the name Book it is known by the stream, while the next case hides it in a
        // stream named Workbook and must be found by the version.
        writeOle(path, {{"Book", bof(0x0500, 0x0005) + record(0x000A, {})}});
    } else if (kind == QStringLiteral("biff5")) {
        writeOle(path, {{"Workbook", bof(0x0500, 0x0005) + record(0x000A, {})}});
    } else if (kind == QStringLiteral("encrypted")) {
        // The template with an RC4 FILEPASS right after the globals' BOF, as Excel writes it.
        QByteArray filePass(54, '\x11');
        filePass[0] = 0x01;
        filePass[1] = 0x00;
        // The first 20 bytes are the BOF record, four for the header and 16 of data, so FILEPASS
        // lands between it and the next record.
        writeOle(path, {{"Workbook", workbook.left(20) + record(0x002F, filePass) + workbook.mid(20)}});
    } else if (kind == QStringLiteral("noworkbook")) {
        writeOle(path, {{"Contents", QByteArray(600, 'x')}});
    } else if (kind == QStringLiteral("truncated")) {
        // Cuts the stream about halfway, so the later part of the workbook is missing.
        writeOle(path, {{"Workbook", workbook.left(workbook.size() / 2 + 3)}});
    } else if (kind == QStringLiteral("worksheet")) {
        QVERIFY(QFile::copy(templatePath(), path));
        // The template has two sheets, index 0 and 1, so 2 is the first index that does not exist.
        worksheet = 2;
    }

    try {
        // For the missing case no branch above has created anything, so the path does not exist at
        // this point.
        XlsTemplateWorkbook::open(path, worksheet);
        QFAIL("the template was accepted");
    } catch (const XlsError &error) {
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
        // The message must also name the file, so that the user can see which template is meant.
        QVERIFY2(error.message().contains(path), qPrintable(error.message()));
    }
}

void TestXlsTemplateWorkbook::damagedStreamsFailCleanly()
{
    // Single damaged bytes anywhere in the workbook stream: each template is either refused
    // with XlsError or opened and saved; nothing else may happen (run under the sanitizers too).
    const QByteArray workbook = OleContainer::read(templatePath()).child("Workbook")->data;
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    QRandomGenerator random(20200701);
    const QString path = m_dir.filePath(QStringLiteral("damaged.xls"));
    const QString saved = m_dir.filePath(QStringLiteral("damaged-saved.xls"));
    int refused = 0;
    int opened = 0;
    for (int i = 0; i < 300; ++i) {
        QByteArray stream = workbook;
        const qsizetype at = random.bounded(stream.size());
        stream[at] = char(random.bounded(256));
        // Each third round damages a second byte, at the position rounded down to a multiple of 4:
        // 1027 becomes 1024.
        if (i % 3 == 0) // a damaged length or type byte is more likely near record headers
            stream[at & ~qsizetype(3)] = char(random.bounded(256));
        writeOle(path, {{"Workbook", stream}});
        try {
            // Goes on to edit and save, because some damage passes the opening and is met only
            // when cells, formats or strings are used.
            XlsTemplateWorkbook book = XlsTemplateWorkbook::open(path);
            book.setText(2, 1, QStringLiteral("壊れたテンプレート"));
            book.setNumber(10, 3, 0.5);
            book.setNumberFormat(10, 5, QStringLiteral("[h]:mm"));
            book.setFormula(35, 6, QStringLiteral("SUM(G5:G35)"), 0);
            book.save(saved);
            ++opened;
        } catch (const XlsError &) {
            ++refused;
        }
    }
    QCOMPARE(refused + opened, 300);
    // Both outcomes have to occur, otherwise one of the two paths would not have been tested.
    QVERIFY(refused > 0);
    QVERIFY(opened > 0);
}

void TestXlsTemplateWorkbook::failedSaveLeavesNothing_data()
{
    QTest::addColumn<QString>("target"); // relative to a fresh folder
    // Here the parent folder is absent; in the next row the target path itself is taken by a
    // folder.
    QTest::newRow("folder does not exist") << QStringLiteral("missing/out.xls");
    QTest::newRow("target is a folder") << QStringLiteral("existing");
}

void TestXlsTemplateWorkbook::failedSaveLeavesNothing()
{
    QFETCH(QString, target);
    // A new folder for each row, so the listing before and after the save contains nothing from
    // other tests.
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("save-XXXXXX")));
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("existing")));
    const QStringList before = entries(folder.path());

    XlsTemplateWorkbook book = XlsTemplateWorkbook::open(templatePath());
    book.setText(2, 1, QStringLiteral("保存できない"));
    const QString path = folder.filePath(target);
    try {
        book.save(path);
        QFAIL("saving succeeded");
    } catch (const XlsError &error) {
        // The message must name the path that could not be written.
        QVERIFY2(error.message().contains(path), qPrintable(error.message()));
    }
    // The listing must be the same as before: no partial or temporary file, and no folder created
    // for the missing parent. The next line looks inside the existing folder too.
    QCOMPARE(entries(folder.path()), before);
    QCOMPARE(entries(folder.filePath(QStringLiteral("existing"))), QStringList());
}

void TestXlsTemplateWorkbook::saveReplacesExistingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("replace.xls"));
    {
        // The inner scope closes the file, so the old content is on disk before the save replaces
        // it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old content");
    }
    XlsTemplateWorkbook book = XlsTemplateWorkbook::open(templatePath());
    book.setText(2, 7, QStringLiteral("2021年1月"));
    book.save(path);
    // Saving must not use up or alter the book; the checks below look at the result of the second
    // save.
    book.save(path); // a second save of the same workbook gives the same file
    const XlsReadBack written = XlsReadBack::read(path);
    QVERIFY2(written.isValid(), qPrintable(written.error()));
    QCOMPARE(written.cell(0, 2, 7).value(QStringLiteral("value")).toString(), QStringLiteral("2021年1月"));
    // Other tests share this folder, so the list is narrowed to names containing "replace". Just
    // the target may remain, with no temporary or backup file next to it.
    QCOMPARE(entries(m_dir.path()).filter(QStringLiteral("replace")),
             QStringList({QStringLiteral("replace.xls")}));
}

// The suite needs no display, so a main() with a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestXlsTemplateWorkbook)
#include "tst_xlstemplateworkbook.moc"
