/*
 * Checks the conversion between QString and CP932 bytes: encoding, decoding, byte counts, cutting
 * to a byte limit, and the refusal and display of characters that may not be stored. Tables of
 * known pairs come first, along with tests that a failed call leaves no trace in the next. The two
 * exhaustive tests at the end compare Cp932 with a fresh Qt converter for each text. They matter
 * most when the conversion is changed, because they cover single characters, byte pairs and long
 * runs of both.
 */
#include "clocklogerror.h"
#include "cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>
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
    void jisFormsGetTheWindowsBytes_data();
    void jisFormsGetTheWindowsBytes();
    void controlCharactersAreRefused_data();
    void controlCharactersAreRefused();
    void visibleShowsControlCharacters_data();
    void visibleShowsControlCharacters();
    void cutSequenceLeavesLaterBytesUnaffected();
    void everyCharacterEncodesAsTheConverterHasIt();
    void everyByteSequenceDecodesAsTheConverterHasIt();
};

void TestCp932::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("circled one") << QStringLiteral("①") << QByteArray("\x87\x40");
    // The wave dash U+301C encodes to these same bytes in a later table, so decoding has to settle
    // on one of the two: U+FF5E.
    QTest::newRow("full-width tilde") << QStringLiteral("\uFF5E") << QByteArray("\x81\x60");
    QTest::newRow("kanji") << QStringLiteral("漢字") << QByteArray("\x8A\xBF\x8E\x9A");
    QTest::newRow("ASCII") << QStringLiteral("a,\"1\"") << QByteArray("a,\"1\"");
    QTest::newRow("half-width katakana") << QStringLiteral("ｱ") << QByteArray("\xB1");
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
    // The emoji lies outside the Basic Multilingual Plane and takes two UTF-16 units. The message
    // must name the whole character, not one surrogate.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    try {
        Cp932::encode(QStringLiteral("備考") + emoji);
        // Reached only when encode() did not throw; without it the test would pass in silence.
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
    // Both the emoji and é cannot be encoded. The first one is returned, as a string holding both
    // of its units.
    QCOMPARE(Cp932::firstUnencodable(QStringLiteral("a") + emoji + QStringLiteral("\u00E9")), emoji);
    QCOMPARE(Cp932::firstUnencodable(QStringLiteral("a\u00E9")), QStringLiteral("\u00E9"));
}

void TestCp932::byteLength()
{
    // One byte for a, two for the kanji and one for the half-width katakana make 4. Counting does
    // not throw on an emoji, which counts as 2.
    QCOMPARE(Cp932::byteLength(QStringLiteral("a漢ｱ")), 4);
    QCOMPARE(Cp932::byteLength(QString::fromUcs4(U"\U0001F600")), 2);
}

void TestCp932::truncateToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("kept");

    const QString kanji100 = QString(100, QChar(0x6F22));
    QTest::newRow("101 kanji into 200 bytes") << kanji100 + QChar(0x6F22) << 200 << kanji100;
    // The text needs 1 + 200 = 201 bytes. The cut may not halve a kanji, so 99 of them stay and
    // the result has 199 bytes, one less than the limit.
    QTest::newRow("a and 100 kanji into 200 bytes")
        << QStringLiteral("a") + kanji100 << 200 << QStringLiteral("a") + kanji100.left(99);
    QTest::newRow("odd limit") << QStringLiteral("漢字") << 3 << QStringLiteral("漢");
    QTest::newRow("fits") << QStringLiteral("漢字") << 4 << QStringLiteral("漢字");
    // A character wider than the whole limit leaves an empty text rather than half of its bytes.
    QTest::newRow("nothing fits") << QStringLiteral("漢") << 1 << QString();
}

void TestCp932::truncateToBytes()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, kept);
    const QString result = Cp932::truncateToBytes(text, maxBytes);
    QCOMPARE(result, kept);
    // Encoding the result again measures its real size, and would throw if the cut had left half a
    // surrogate pair.
    QVERIFY(Cp932::encode(result).size() <= maxBytes);
}

void TestCp932::refusalLeavesLaterTextsUnaffected()
{
    // The converter is kept between calls: a refused text must not make the next one fail
    // or change its bytes.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // The kanji in front makes the refusal come partway through the text, when some of it has
    // already been accepted.
    QVERIFY_THROWS_EXCEPTION(EncodingError, Cp932::encode(QStringLiteral("漢") + emoji));
    QCOMPARE(Cp932::encode(QStringLiteral("漢字")), QByteArray("\x8A\xBF\x8E\x9A"));
    QCOMPARE(Cp932::firstUnencodable(QStringLiteral("a\u00E9")), QStringLiteral("\u00E9"));
    QCOMPARE(Cp932::firstUnencodable(QStringLiteral("漢字")), std::nullopt);
    // The emoji is counted as 2 between a and the kanji, 1 + 2 + 2 = 5, and the next count must
    // start afresh.
    QCOMPARE(Cp932::byteLength(QStringLiteral("a") + emoji + QStringLiteral("字")), 5);
    QCOMPARE(Cp932::byteLength(QStringLiteral("字")), 2);
}

void TestCp932::cutSequenceLeavesLaterBytesUnaffected()
{
    // A lead byte without its second byte, then whole texts: each decodes on its own.
    const QString cut = Cp932::decode(QByteArray("A\x8A"));
    // What the lone lead byte itself becomes is left open; the last line only asks that the same
    // bytes give the same text again.
    QVERIFY(cut.startsWith(QLatin1Char('A')));
    // Had the 8A been held over from the call before, this BF would complete it and give 漢. On its
    // own it is a half-width katakana.
    QCOMPARE(Cp932::decode(QByteArray("\xBF")), QStringLiteral("ｿ"));
    QCOMPARE(Cp932::decode(QByteArray("\x8A\xBF")), QStringLiteral("漢"));
    QCOMPARE(Cp932::decode(QByteArray("A\x8A")), cut);
}

void TestCp932::jisFormsGetTheWindowsBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("windows");
    // The byte literal is split before 18 because a hex escape takes in every hex digit that
    // follows, so \x6018 would be read as one number.
    QTest::newRow("wave dash U+301C") << QStringLiteral("9時〜18時")
                                      << QByteArray("9\x8e\x9e\x81\x60"
                                                    "18\x8e\x9e")
                                      << QStringLiteral("9時～18時");
    QTest::newRow("double vertical line U+2016")
        << QStringLiteral("\u2016") << QByteArray("\x81\x61") << QStringLiteral("\u2225");
    QTest::newRow("minus sign U+2212")
        << QStringLiteral("\u2212") << QByteArray("\x81\x7c") << QStringLiteral("\uFF0D");
    QTest::newRow("cent U+00A2") << QStringLiteral("\u00A2") << QByteArray("\x81\x91")
                                 << QStringLiteral("\uFFE0");
    QTest::newRow("pound U+00A3") << QStringLiteral("\u00A3") << QByteArray("\x81\x92")
                                  << QStringLiteral("\uFFE1");
    QTest::newRow("not U+00AC") << QStringLiteral("\u00AC") << QByteArray("\x81\xca")
                                << QStringLiteral("\uFFE2");
    QTest::newRow("Windows form unchanged")
        << QStringLiteral("～") << QByteArray("\x81\x60") << QStringLiteral("～");
}

void TestCp932::jisFormsGetTheWindowsBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, windows);
    QCOMPARE(Cp932::encode(text), bytes);
    // The checks must agree with encode(): a text it accepts through its Windows form may not be
    // reported as refused.
    QCOMPARE(Cp932::firstUnencodable(text), std::nullopt);
    QCOMPARE(Cp932::firstRefused(text), std::nullopt);
    QCOMPARE(Cp932::byteLength(text), bytes.size());
    QCOMPARE(Cp932::windowsForms(text), windows);
    // Read back, the text holds the Windows form.
    QCOMPARE(Cp932::decode(bytes), windows);
}

void TestCp932::controlCharactersAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("inMemo");
    QTest::newRow("ESC sequence") << QStringLiteral("ok\x1b[2K") << QStringLiteral("\x1b")
                                  << QStringLiteral("\x1b");
    QTest::newRow("TAB") << QStringLiteral("a\tb") << QStringLiteral("\t") << QStringLiteral("\t");
    // Outside a memo the CR is named, being the first of the two. With line breaks allowed neither
    // is refused, whereas TAB and ESC still are.
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("\r") << QString();
    QTest::newRow("LF") << QStringLiteral("a\nb") << QStringLiteral("\n") << QString();
    // This is a string of one character, not an empty one, so the message check in the test runs
    // for it too.
    QTest::newRow("NUL") << QString(QChar(0)) << QString(QChar(0)) << QString(QChar(0));
    QTest::newRow("U+001F") << QStringLiteral("\x1f") << QStringLiteral("\x1f") << QStringLiteral("\x1f");
    QTest::newRow("DEL") << QStringLiteral("\x7f") << QStringLiteral("\x7f") << QStringLiteral("\x7f");
    QTest::newRow("C1 CSI U+009B") << QStringLiteral("\u009b2K") << QStringLiteral("\u009b")
                                   << QStringLiteral("\u009b");
    // The emoji stands first, yet ESC is reported: a control character anywhere takes precedence
    // over one that cannot be encoded.
    QTest::newRow("control before an unencodable one")
        << QStringLiteral("😀\x1b") << QStringLiteral("\x1b") << QStringLiteral("\x1b");
    QTest::newRow("unencodable") << QStringLiteral("a😀") << QStringLiteral("😀") << QStringLiteral("😀");
    QTest::newRow("plain") << QStringLiteral("通常 ～") << QString() << QString();
}

void TestCp932::controlCharactersAreRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, refused);
    QFETCH(QString, inMemo);
    // An accepted text gives no value, which value_or() turns into the empty string that the table
    // uses for it.
    QCOMPARE(Cp932::firstRefused(text).value_or(QString()), refused);
    QCOMPARE(Cp932::firstRefused(text, Cp932::LineBreaks::Allowed).value_or(QString()), inMemo);
    if (!refused.isEmpty()) {
        // The message never carries the control character itself, only its own line break.
        const QString message = Cp932::refusedMessage(refused).remove(QStringLiteral("\r\n"));
        QVERIFY(!message.isEmpty());
        // visible() rewrites control characters, so getting the same text back proves that none is
        // left. The message's own CR LF was removed first, as it would come out as ^M^J.
        QCOMPARE(Cp932::visible(message), message);
    }
}

void TestCp932::visibleShowsControlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // In caret notation the letter is the code plus 0x40: ESC, 0x1B, becomes ^ and 0x5B, which is
    // [. The second [ in ^[[1A belongs to the text itself.
    QTest::newRow("ESC sequence") << QStringLiteral("\x1b[1A\x1b[2K消えた")
                                  << QStringLiteral("^[[1A^[[2K消えた");
    QTest::newRow("NUL, TAB, CR, LF")
        << QString(QChar(0)) + QStringLiteral("\t\r\n") << QStringLiteral("^@^I^M^J");
    // DEL does not follow the plus 0x40 rule and is shown as ^?.
    QTest::newRow("U+001F and DEL") << QStringLiteral("\x1f\x7f") << QStringLiteral("^_^?");
    QTest::newRow("C1") << QStringLiteral("\u009b") << QStringLiteral("<U+009B>");
    // A caret already in the text is not escaped, so the shown form cannot be turned back into the
    // original with certainty.
    QTest::newRow("plain") << QStringLiteral("山田 ^ 太郎") << QStringLiteral("山田 ^ 太郎");
}

void TestCp932::visibleShowsControlCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(Cp932::visible(text), shown);
}

QTEST_APPLESS_MAIN(TestCp932)
#include "tst_cp932.moc"

namespace {

constexpr const char *Codec = "windows-31j";

// What a converter of its own makes of the text, as every text was encoded before characters
// were remembered; nothing when it cannot.
std::optional<QByteArray> converterBytes(const QString &text)
{
    // A new stateless encoder for each call keeps the reference free of anything left by earlier
    // texts. The text goes through windowsForms() first because encode() writes the bytes of those
    // forms.
    QStringEncoder encoder(Codec, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(Cp932::windowsForms(text));
    // encode() of QStringEncoder converts only when its result is assigned to the QByteArray, so
    // the error flag means nothing before that line.
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

QString converterText(const QByteArray &bytes)
{
    QStringDecoder decoder(Codec, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

void TestCp932::everyCharacterEncodesAsTheConverterHasIt()
{
    // Every character of the Basic Multilingual Plane, alone between two others and then all
    // that can be encoded in one text: the bytes, or the refusal naming the character, are
    // the converter's for the whole text, the first time a character is met and later.
    QString encodable;
    int refused = 0;
    // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (char32_t u = 1; u <= 0xFFFF; ++u) {
        const QChar c{char16_t(u)};
        if (c.isSurrogate())
            continue;
        // A one-byte and a two-byte neighbour reveal a character that disturbs the text around it
        // or is reported in place of another.
        const QString text = QStringLiteral("a") + c + QStringLiteral("字");
        const std::optional<QByteArray> expected = converterBytes(text);
        if (expected) {
            encodable += c;
            QCOMPARE(Cp932::encode(text), *expected);
        } else {
            ++refused;
            QCOMPARE(Cp932::firstUnencodable(text), QString(c));
            QVERIFY_THROWS_EXCEPTION(EncodingError, Cp932::encode(text));
        }
    }
    // Guards against an empty success: a converter that refused or accepted everything would
    // otherwise agree with little being tested.
    QVERIFY(encodable.size() > 7000 && refused > 40000);
    // Each of these characters has been encoded once above, so this long text checks the bytes
    // given when a character is met again.
    const QByteArray all = Cp932::encode(encodable);
    QCOMPARE(all, *converterBytes(encodable));
    QCOMPARE(Cp932::encode(encodable), all);
    // A lone surrogate is the converter's to refuse.
    QVERIFY_THROWS_EXCEPTION(EncodingError, Cp932::encode(QStringLiteral("a") + QChar(char16_t(0xD800))));
}

void TestCp932::everyByteSequenceDecodesAsTheConverterHasIt()
{
    // Every byte and every pair of bytes, with text before and after, and a pair cut short at
    // the end: what the converter makes of the same bytes.
    QByteArray valid;
    for (int first = 0; first <= 0xFF; ++first) {
        const QByteArray one(1, char(first));
        QCOMPARE(Cp932::decode(one), converterText(one));
        // When the byte is a lead byte, this is the pair cut short at the end of a text.
        QCOMPARE(Cp932::decode("a" + one), converterText("a" + one));
        for (int second = 0; second <= 0xFF; ++second) {
            const QByteArray bytes = "a" + one + char(second) + "b";
            const QString expected = converterText(bytes);
            QCOMPARE(Cp932::decode(bytes), expected);
            // Three characters mean that the pair became a single one between a and b: 8A BF gives
            // a漢b and is kept, while B1 B1 gives two katakana, four characters in all, and is not.
            if (expected.size() == 3 && !expected.contains(QChar::ReplacementCharacter) && first >= 0x80)
                valid += one + char(second);
        }
    }
    // Each kept pair adds two bytes, so this asks for more than 7000 pairs.
    QVERIFY(valid.size() > 2 * 7000);
    // With the pairs run together and nothing between them, one wrongly split pair would shift
    // those after it.
    QCOMPARE(Cp932::decode(valid), converterText(valid));
}
