/*
 * Checks text conversion to and from code page 932 bytes: exact byte values both ways, refusal of
 * characters the code page lacks, and byte counting and cutting. Functions ending in _data fill a
 * table, and Qt Test runs the test of the same name once for each row. The last two tests instead
 * chain calls in a fixed order, since they look for state carried from one call to the next.
 */
#include "clocklogerror.h"
#include "cp932.h"

#include <QtTest>

class TestCp932 : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void emojiIsRefusedByName();
    void firstUnencodable();
    void byteLength();
    void truncateToBytes_data();
    void truncateToBytes();
    void refusalLeavesLaterTextsUnaffected();
    void cutSequenceLeavesLaterBytesUnaffected();
};

void TestCp932::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("circled one") << QStringLiteral("①") << QByteArray("\x87\x40");
    // U+FF5E must map to 81 60. Some Shift_JIS tables pair those bytes with U+301C instead, which
    // would break the way back.
    QTest::newRow("full-width tilde") << QStringLiteral("\uFF5E") << QByteArray("\x81\x60");
    QTest::newRow("kanji") << QStringLiteral("漢字") << QByteArray("\x8A\xBF\x8E\x9A");
    QTest::newRow("ASCII") << QStringLiteral("a,\"1\"") << QByteArray("a,\"1\"");
    QTest::newRow("half-width katakana") << QStringLiteral("ｱ") << QByteArray("\xB1");
    // QCOMPARE treats a null and an empty QString as equal, so decode may return either.
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestCp932::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Cp932::encode(text), bytes);
    QCOMPARE(Cp932::decode(bytes), text);
}

void TestCp932::emojiIsRefusedByName()
{
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    try {
        Cp932::encode(QStringLiteral("備考") + emoji);
        // QFAIL records the failure and returns, so a missing exception can't pass unnoticed.
        QFAIL("an emoji was encoded");
    } catch (const EncodingError &error) {
        QVERIFY(error.message().contains(emoji));
        QVERIFY(error.message().contains(QStringLiteral("U+1F600")));
    }
}

void TestCp932::firstUnencodable()
{
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QCOMPARE(Cp932::firstUnencodable(QStringLiteral("漢字①")), std::nullopt);
    // Two characters here can't be encoded; the first is returned whole, as both UTF-16 units of
    // its surrogate pair.
    QCOMPARE(Cp932::firstUnencodable(QStringLiteral("a") + emoji + QStringLiteral("\u00E9")), emoji);
    QCOMPARE(Cp932::firstUnencodable(QStringLiteral("a\u00E9")), QStringLiteral("\u00E9"));
}

void TestCp932::byteLength()
{
    QCOMPARE(Cp932::byteLength(QStringLiteral("a漢ｱ")), 4);
    // Unlike encode, byteLength doesn't throw for an emoji; it counts 2.
    QCOMPARE(Cp932::byteLength(QString::fromUcs4(U"\U0001F600")), 2);
}

void TestCp932::truncateToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("kept");

    const QString kanji100 = QString(100, QChar(0x6F22));
    QTest::newRow("101 kanji into 200 bytes") << kanji100 + QChar(0x6F22) << 200 << kanji100;
    // 1 + 100 × 2 = 201 bytes is one too many. Dropping the last kanji leaves 199, so the limit
    // isn't always reached but no character is split.
    QTest::newRow("a and 100 kanji into 200 bytes")
        << QStringLiteral("a") + kanji100 << 200 << QStringLiteral("a") + kanji100.left(99);
    QTest::newRow("odd limit") << QStringLiteral("漢字") << 3 << QStringLiteral("漢");
    QTest::newRow("fits") << QStringLiteral("漢字") << 4 << QStringLiteral("漢字");
    QTest::newRow("nothing fits") << QStringLiteral("漢") << 1 << QString();
}

void TestCp932::truncateToBytes()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, kept);
    const QString result = Cp932::truncateToBytes(text, maxBytes);
    QCOMPARE(result, kept);
    QVERIFY(Cp932::encode(result).size() <= maxBytes);
}

void TestCp932::refusalLeavesLaterTextsUnaffected()
{
    // The converter is kept between calls: a refused text must not make the next one fail
    // or change its bytes.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QVERIFY_THROWS_EXCEPTION(EncodingError, Cp932::encode(QStringLiteral("漢") + emoji));
    QCOMPARE(Cp932::encode(QStringLiteral("漢字")), QByteArray("\x8A\xBF\x8E\x9A"));
    QCOMPARE(Cp932::firstUnencodable(QStringLiteral("a\u00E9")), QStringLiteral("\u00E9"));
    QCOMPARE(Cp932::firstUnencodable(QStringLiteral("漢字")), std::nullopt);
    QCOMPARE(Cp932::byteLength(QStringLiteral("a") + emoji + QStringLiteral("字")), 5);
    QCOMPARE(Cp932::byteLength(QStringLiteral("字")), 2);
}

void TestCp932::cutSequenceLeavesLaterBytesUnaffected()
{
    // A lead byte without its second byte, then whole texts: each decodes on its own.
    const QString cut = Cp932::decode(QByteArray("A\x8A"));
    QVERIFY(cut.startsWith(QLatin1Char('A')));
    // BF alone is a half-width katakana. Were the 8A still held from the call before, the two
    // would join into 漢.
    QCOMPARE(Cp932::decode(QByteArray("\xBF")), QStringLiteral("ｿ"));
    QCOMPARE(Cp932::decode(QByteArray("\x8A\xBF")), QStringLiteral("漢"));
    QCOMPARE(Cp932::decode(QByteArray("A\x8A")), cut);
}

QTEST_APPLESS_MAIN(TestCp932)
#include "tst_cp932.moc"
