#include "clocklogerror.h"
#include "cp932.h"
#include "fuzzrun.h"

#include <QtTest>

namespace {

// Bytes shaped like Windows-31J: ASCII, half-width katakana, lead and trail byte pairs of
// every range, and now and then a broken pair or a lone lead byte at the end.
QByteArray shapedBytes(FuzzRun &run)
{
    QByteArray bytes;
    const int count = run.below(40);
    for (int i = 0; i < count; ++i) {
        switch (run.below(5)) {
        case 0:
            bytes += char(0x20 + run.below(0x5F));
            break;
        case 1:
            bytes += char(0xA1 + run.below(0x3F));
            break;
        case 2:
        case 3: {
            const int lead = run.chance(80) ? 0x81 + run.below(0x1F) : 0xE0 + run.below(0x1D);
            const int trail = run.chance(90) ? 0x40 + run.below(0xBD) : run.below(0x40);
            bytes += char(lead);
            bytes += char(trail);
            break;
        }
        default:
            bytes += char(run.below(256));
            break;
        }
    }
    return bytes;
}

// Text of any Unicode: BMP characters, kana and kanji, surrogate pairs, lone surrogates.
QString anyText(FuzzRun &run)
{
    QString text;
    const int count = run.below(30);
    for (int i = 0; i < count; ++i) {
        switch (run.below(5)) {
        case 0:
            text += QChar(char16_t(0x20 + run.below(0x5F)));
            break;
        case 1:
            text += QChar(char16_t(0x3040 + run.below(0x60)));
            break;
        case 2:
            text += QChar(char16_t(0x4E00 + run.below(0x5200)));
            break;
        case 3:
            text += QString::fromUcs4(std::u32string(1, char32_t(0x10000 + run.below(0x10000))).data(), 1);
            break;
        default:
            text += QChar(char16_t(run.below(0x10000)));
            break;
        }
    }
    return text;
}

} // namespace

// Every text of the database and of the exported files passes through the Windows-31J
// codec; the bytes of a damaged database or file must never break it.
class tst_FuzzCp932 : public QObject
{
    Q_OBJECT

private slots:
    void decodedBytesAreValidTextAndRoundTrip()
    {
        FuzzRun run(0xC932, 200000);
        int roundTrips = 0;
        while (run.next()) {
            const QByteArray bytes = run.chance(70) ? shapedBytes(run) : run.bytes(run.below(64));
            const QString text = Cp932::decode(bytes);
            QVERIFY2(text.isValidUtf16(), bytes.toHex().constData());
            if (text.contains(QChar::ReplacementCharacter))
                continue;
            // Whatever decoded cleanly encodes again, to bytes that decode to the same text
            // (not always the same bytes: some characters have two codes).
            QVERIFY2(!Cp932::firstUnencodable(text), bytes.toHex().constData());
            const QByteArray again = Cp932::encode(text);
            QCOMPARE(Cp932::decode(again), text);
            QCOMPARE(Cp932::byteLength(text), int(again.size()));
            ++roundTrips;
        }
        QVERIFY(roundTrips > run.iterations() / 10);
        qInfo("%d byte strings (seed %u), %d round trips", run.iterations(), run.seed(), roundTrips);
    }

    void anyTextEncodesOrNamesTheCharacter()
    {
        FuzzRun run(0xC933, 200000);
        while (run.next()) {
            const QString text = anyText(run);
            const std::optional<QString> bad = Cp932::firstUnencodable(text);
            try {
                const QByteArray bytes = Cp932::encode(text);
                QVERIFY2(!bad, qPrintable(text));
                QCOMPARE(Cp932::decode(bytes), text);
            } catch (const EncodingError &) {
                QVERIFY2(bad.has_value(), qPrintable(text));
                QVERIFY(text.contains(*bad));
            }
            // The longest prefix that fits, never half a character.
            const int limit = run.below(40);
            const QString cut = Cp932::truncateToBytes(text, limit);
            QVERIFY(text.startsWith(cut));
            QVERIFY(Cp932::byteLength(cut) <= limit);
            QVERIFY(cut.isValidUtf16() || !text.isValidUtf16());
            if (cut.size() < text.size()) {
                const qsizetype at = cut.size();
                const int next =
                    text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()
                        ? 2
                        : 1;
                QVERIFY2(Cp932::byteLength(text.left(cut.size() + next)) > limit, qPrintable(text));
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_FuzzCp932)
#include "tst_fuzzcp932.moc"
