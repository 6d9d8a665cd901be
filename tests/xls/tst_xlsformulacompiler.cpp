/*
 * Checks compileFormula, which turns the text of a cell formula into the token bytes stored in an
 * .xls file. The tokens test pairs formulas with the exact bytes expected, operands before their
 * operator. The refused test holds texts that must end in an XlsError whose message speaks of the
 * formula. Both are table-driven, so a new case is one more row in the matching _data slot.
 */
#include "formulacompiler.h"
#include "xlserror.h"

#include <QTest>

class TestFormulaCompiler : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data();
    void tokens();
    void refused_data();
    void refused();
};

namespace {

// Lets the expected bytes be written in groups with spaces. Adjacent literals in the tables are
// joined by the compiler before they get here.
QByteArray hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

} // namespace

void TestFormulaCompiler::tokens_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QByteArray>("expected");

    // The two row formulas and the total of the card sheet.
    QTest::newRow("hours and minutes row 5")
        << QStringLiteral("E5-D5-F5") << hex("44 04 00 04 C0 44 04 00 03 C0 04 44 04 00 05 C0 04");
    // Rows and columns are stored from 0, with the low byte of a row first: G5:G35 has the rows 04
    // 00 and 22 00 and column 06 twice. The call ends with the argument count 01 and the function
    // number 04 00.
    QTest::newRow("total") << QStringLiteral("SUM(G5:G35)") << hex("25 04 00 22 00 06 C0 06 C0 42 01 04 00");
    QTest::newRow("decimal row 5") << QStringLiteral("IF(AND((D5<>\"\"),(E5<>\"\")),(E5-D5)*24-F5,0)")
                                   << hex("44 04 00 03 C0 17 00 00 0E 15"
                                          "44 04 00 04 C0 17 00 00 0E 15 42 02 24 00"
                                          "44 04 00 04 C0 44 04 00 03 C0 04 15 1E 18 00 05 44 04 00 05 C0 04"
                                          "1E 00 00 42 03 01 00");
    QTest::newRow("decimal row 35") << QStringLiteral("IF(AND((D35<>\"\"),(E35<>\"\")),(E35-D35)*24-F35,0)")
                                    << hex("44 22 00 03 C0 17 00 00 0E 15"
                                           "44 22 00 04 C0 17 00 00 0E 15 42 02 24 00"
                                           "44 22 00 04 C0 44 22 00 03 C0 04 15 1E 18 00 05 44 22 00 05 C0 04"
                                           "1E 00 00 42 03 01 00");

    // The decimal row as written now: rounded to four places inside the formula.
    QTest::newRow("decimal row 5 rounded")
        << QStringLiteral("IF(AND((D5<>\"\"),(E5<>\"\")),ROUND((E5-D5)*24-F5,4),0)")
        << hex("44 04 00 03 C0 17 00 00 0E 15"
               "44 04 00 04 C0 17 00 00 0E 15 42 02 24 00"
               "44 04 00 04 C0 44 04 00 03 C0 04 15 1E 18 00 05 44 04 00 05 C0 04"
               "1E 04 00 41 1B 00"
               "1E 00 00 42 03 01 00");
    // ROUND takes a fixed number of arguments, so its call carries no argument count; SUM, IF and
    // AND do carry one.
    QTest::newRow("ROUND is a fixed function")
        << QStringLiteral("ROUND(A1,2)") << hex("44 00 00 00 C0 1E 02 00 41 1B 00");

    // References.
    QTest::newRow("absolute") << QStringLiteral("$A$1") << hex("44 00 00 00 00");
    // The dollar signs show in the last byte of a reference: C0 for B3, 80 for $B3, 40 for B$3 and
    // 00 for $A$1.
    QTest::newRow("absolute column") << QStringLiteral("$B3") << hex("44 02 00 01 80");
    QTest::newRow("absolute row") << QStringLiteral("B$3") << hex("44 02 00 01 40");
    // Column IV is index 255 and row 65536 is index 65535, the largest values the fields can hold.
    QTest::newRow("last cell") << QStringLiteral("IV65536") << hex("44 FF FF FF C0");
    QTest::newRow("lower case") << QStringLiteral("sum(a1:b2)")
                                << hex("25 00 00 01 00 00 C0 01 C0 42 01 04 00");
    // The corners are put in order, so B2:A1 gives the same bytes as A1:B2.
    QTest::newRow("area normalised") << QStringLiteral("SUM(B2:A1)")
                                     << hex("25 00 00 01 00 00 C0 01 C0 42 01 04 00");
    QTest::newRow("absolute area") << QStringLiteral("SUM($A$1:B2)")
                                   << hex("25 00 00 01 00 00 00 01 C0 42 01 04 00");
    // An area standing alone starts with 45, while the same kind of area as an argument of SUM
    // starts with 25.
    QTest::newRow("area as value") << QStringLiteral("A1:A2") << hex("45 00 00 01 00 00 C0 00 C0");
    QTest::newRow("SUM of cells") << QStringLiteral("SUM(A1,B1)")
                                  << hex("24 00 00 00 C0 24 00 00 01 C0 42 02 04 00");
    // Inside arithmetic the cells are needed as values, so they start with 44 here; passed to SUM
    // directly, as in the row above, they start with 24.
    QTest::newRow("SUM of a sum") << QStringLiteral("SUM(A1+B1)")
                                  << hex("44 00 00 00 C0 44 00 00 01 C0 03 42 01 04 00");
    QTest::newRow("AND of a range") << QStringLiteral("AND(A1:B2)")
                                    << hex("25 00 00 01 00 00 C0 01 C0 42 01 24 00");
    QTest::newRow("IF without else") << QStringLiteral("IF(A1,B1)")
                                     << hex("44 00 00 00 C0 44 00 00 01 C0 42 02 01 00");

    // Numbers.
    QTest::newRow("zero") << QStringLiteral("0") << hex("1E 00 00");
    // Whole numbers up to 65535 fit the two-byte integer token. 65536 and fractions take the token
    // with an eight-byte double.
    QTest::newRow("largest integer token") << QStringLiteral("65535") << hex("1E FF FF");
    QTest::newRow("beyond integer token") << QStringLiteral("65536") << hex("1F 00 00 00 00 00 00 F0 40");
    QTest::newRow("fraction") << QStringLiteral("1.5") << hex("1F 00 00 00 00 00 00 F8 3F");
    QTest::newRow("leading point") << QStringLiteral(".5") << hex("1F 00 00 00 00 00 00 E0 3F");
    // The value decides the token, not the spelling: 2E3 is 2000, which is 07D0 in hex and is
    // stored as D0 07.
    QTest::newRow("exponent") << QStringLiteral("2E3") << hex("1E D0 07");

    // Operators and precedence.
    QTest::newRow("unary minus") << QStringLiteral("-1") << hex("1E 01 00 13");
    QTest::newRow("unary plus") << QStringLiteral("+A1") << hex("44 00 00 00 C0 12");
    QTest::newRow("sign binds tighter") << QStringLiteral("-A1*2") << hex("44 00 00 00 C0 13 1E 02 00 05");
    QTest::newRow("product first") << QStringLiteral("1+2*3") << hex("1E 01 00 1E 02 00 1E 03 00 05 03");
    // Parentheses change the order of the tokens and also leave a token of their own, 15, after
    // the enclosed expression.
    QTest::newRow("parentheses") << QStringLiteral("(1+2)*3") << hex("1E 01 00 1E 02 00 03 15 1E 03 00 05");
    QTest::newRow("division") << QStringLiteral("A1/B1") << hex("44 00 00 00 C0 44 00 00 01 C0 06");
    // Equal precedence groups from the left: 8 and 4 are divided first, then the result by 2.
    QTest::newRow("left to right") << QStringLiteral("8/4/2") << hex("1E 08 00 1E 04 00 06 1E 02 00 06");
    QTest::newRow("comparison last") << QStringLiteral("A1+1=2")
                                     << hex("44 00 00 00 C0 1E 01 00 03 1E 02 00 0B");
    QTest::newRow("less") << QStringLiteral("A1<B1") << hex("44 00 00 00 C0 44 00 00 01 C0 09");
    QTest::newRow("less or equal") << QStringLiteral("A1<=B1") << hex("44 00 00 00 C0 44 00 00 01 C0 0A");
    QTest::newRow("greater or equal") << QStringLiteral("A1>=B1") << hex("44 00 00 00 C0 44 00 00 01 C0 0C");
    QTest::newRow("greater") << QStringLiteral("A1>B1") << hex("44 00 00 00 C0 44 00 00 01 C0 0D");
    QTest::newRow("not equal") << QStringLiteral("A1<>B1") << hex("44 00 00 00 C0 44 00 00 01 C0 0E");
    QTest::newRow("spaces") << QStringLiteral(" E5 - D5 ") << hex("44 04 00 04 C0 44 04 00 03 C0 04");

    // Strings.
    QTest::newRow("empty string") << QStringLiteral("\"\"") << hex("17 00 00");
    // The count of characters comes first, then a byte that is 00 for one byte per character and
    // 01 for two, as in the Japanese row below.
    QTest::newRow("latin string") << QStringLiteral("\"abc\"") << hex("17 03 00 61 62 63");
    QTest::newRow("doubled quote") << QStringLiteral("\"a\"\"b\"") << hex("17 03 00 61 22 62");
    QTest::newRow("japanese string") << QStringLiteral("\"時間\"") << hex("17 02 01 42 66 93 95");
}

void TestFormulaCompiler::tokens()
{
    QFETCH(QString, formula);
    QFETCH(QByteArray, expected);
    // Compared as spaced hex text, so that a failure prints bytes that can be set beside the
    // table.
    QCOMPARE(compileFormula(formula).toHex(' '), expected.toHex(' '));
}

void TestFormulaCompiler::refused_data()
{
    QTest::addColumn<QString>("formula");

    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("   ");
    QTest::newRow("leading equals sign") << QStringLiteral("=A1");
    QTest::newRow("dangling operator") << QStringLiteral("E5-");
    QTest::newRow("unclosed call") << QStringLiteral("SUM(");
    QTest::newRow("unclosed parenthesis") << QStringLiteral("(1+2");
    // Valid in Excel, but outside the functions this compiler accepts; the & operator further down
    // is refused in the same way.
    QTest::newRow("unknown function") << QStringLiteral("VLOOKUP(A1,B1:C2,2)");
    QTest::newRow("name") << QStringLiteral("total");
    QTest::newRow("open range") << QStringLiteral("SUM(A1:)");
    // IW follows IV and would be column index 256, which does not fit into the one-byte column.
    QTest::newRow("column beyond IV") << QStringLiteral("IW1");
    QTest::newRow("row 0") << QStringLiteral("A0");
    QTest::newRow("row beyond 65536") << QStringLiteral("A65537");
    QTest::newRow("unclosed string") << QStringLiteral("\"abc");
    QTest::newRow("two operands") << QStringLiteral("A1 B1");
    QTest::newRow("concatenation") << QStringLiteral("A1&B1");
    QTest::newRow("too few arguments") << QStringLiteral("IF(A1)");
    QTest::newRow("too many arguments") << QStringLiteral("IF(1,2,3,4)");
    QTest::newRow("no arguments") << QStringLiteral("SUM()");
    QTest::newRow("bad exponent") << QStringLiteral("1E");
    // The length of a string is stored in one byte, so 256 characters cannot be expressed.
    QTest::newRow("string too long") << QStringLiteral("\"%1\"").arg(QString(256, QLatin1Char('x')));
    QStringList terms;
    // 400 references of five bytes and 399 plus signs of one byte would come to 2399 bytes.
    for (int i = 0; i < 400; ++i)
        terms << QStringLiteral("A1");
    QTest::newRow("too many tokens") << terms.join(QLatin1Char('+'));
}

void TestFormulaCompiler::refused()
{
    QFETCH(QString, formula);
    // Only XlsError counts as a refusal. Any other exception leaves the handler and fails the
    // test, and a formula that compiles reports its bytes.
    try {
        const QByteArray tokens = compileFormula(formula);
        QFAIL(qPrintable(QStringLiteral("compiled to %1").arg(QString::fromLatin1(tokens.toHex(' ')))));
    } catch (const XlsError &error) {
        QVERIFY(error.message().contains(QStringLiteral("数式")));
    }
}

QTEST_GUILESS_MAIN(TestFormulaCompiler)
#include "tst_xlsformulacompiler.moc"
