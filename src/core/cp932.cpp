#include "cp932.h"

#include "clocklogerror.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <memory>
#include <optional>

namespace {

// Length of the code point starting at i (1, or 2 for a surrogate pair).
qsizetype codePointLength(const QString &text, qsizetype i)
{
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return 2;
    return 1;
}

constexpr const char *kCodecName = "windows-31j";

// Opening a Windows-31J converter costs far more than converting a line with it, and every
// text column of every fetched row and every exported line passes through here, so each
// thread keeps one of each kind (a converter is not safe to share between threads). Qt
// keeps counting errors across resetState(), so a converter that met an error is replaced
// by a fresh one: the next text is converted exactly as by a new converter. The new one is
// built in place, never moved: Qt 6.4's ICU converter reports errors to the address of the
// state it was built with, and a moved converter would no longer see its own errors.
template <typename Converter> class ReusedConverter final
{
public:
    ReusedConverter() { renew(); }

    Converter &get()
    {
        m_converter->resetState();
        return *m_converter;
    }
    void afterUse()
    {
        if (m_converter->hasError())
            renew();
    }

private:
    void renew() { m_converter.emplace(kCodecName, QStringConverter::Flag::Stateless); }

    std::optional<Converter> m_converter;
};

bool hasJisForm(QStringView text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case 0x301C:
        case 0x2016:
        case 0x2212:
        case 0x00A2:
        case 0x00A3:
        case 0x00AC:
            return true;
        default:
            break;
        }
    }
    return false;
}

std::optional<QByteArray> encodeByConverter(QStringView text)
{
    thread_local ReusedConverter<QStringEncoder> reused;
    QStringEncoder &encoder = reused.get();
    // Most texts hold none of the six: they are encoded without a copy.
    QByteArray bytes;
    if (hasJisForm(text))
        bytes = encoder.encode(Cp932::windowsForms(text.toString()));
    else
        bytes = encoder.encode(text);
    const bool failed = encoder.hasError();
    reused.afterUse();
    if (failed)
        return std::nullopt;
    return bytes;
}

// What each character, and each character's bytes, convert to, learnt from the converter the
// first time it is met. Windows-31J keeps no state between characters, so a text converts to
// what its characters convert to one by one; a call of the converter costs several times
// what its characters cost, and the text export converts every field of every card twice
// (from the database, into the file). Anything unusual (a surrogate, a character or a byte
// sequence that does not convert to exactly one of the other kind) is left to the converter
// with the whole text, which then gives the answer it always gave.
class CharacterTables final
{
public:
    // Appends the text's bytes; false, with the bytes as they were, when the text is the
    // converter's to encode.
    bool encode(QStringView text, QByteArray &bytes)
    {
        const qsizetype start = bytes.size();
        bytes.resize(start + text.size() * 2);
        char *out = bytes.data() + start;
        for (const QChar c : text) {
            quint32 &entry = m_toBytes[c.unicode()];
            if (entry == Unknown)
                entry = learnBytes(c);
            if (entry == Converter) {
                bytes.truncate(start);
                return false;
            }
            if (entry & TwoBytes)
                *out++ = char((entry >> 8) & 0xFF);
            *out++ = char(entry & 0xFF);
        }
        bytes.truncate(out - bytes.constData());
        return true;
    }

    // False when the bytes are the converter's to decode.
    bool decode(QByteArrayView bytes, QString &text)
    {
        text.resize(bytes.size());
        QChar *out = text.data();
        const auto *data = reinterpret_cast<const uchar *>(bytes.data());
        const qsizetype size = bytes.size();
        for (qsizetype i = 0; i < size;) {
            const uchar lead = data[i];
            const bool single = lead < 0x80 || (lead >= 0xA1 && lead <= 0xDF);
            if (!single && (i + 1 == size || !isLeadByte(lead)))
                return false;
            const quint16 key = single ? quint16(lead) : quint16(lead << 8 | data[i + 1]);
            quint32 &entry = m_toCharacter[key];
            if (entry == Unknown)
                entry = learnCharacter(QByteArrayView(data + i, single ? 1 : 2));
            if (entry == Converter)
                return false;
            *out++ = QChar(char16_t(entry & 0xFFFF));
            i += single ? 1 : 2;
        }
        text.truncate(out - text.constData());
        return true;
    }

private:
    static constexpr quint32 Unknown = 0;
    static constexpr quint32 Converter = 1;
    static constexpr quint32 Known = 0x10000;
    static constexpr quint32 TwoBytes = 0x20000;

    static bool isLeadByte(uchar b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

    static quint32 learnBytes(QChar c)
    {
        if (c.isSurrogate())
            return Converter;
        const std::optional<QByteArray> bytes = encodeByConverter(QStringView(&c, 1));
        if (!bytes || bytes->isEmpty() || bytes->size() > 2)
            return Converter;
        if (bytes->size() == 1)
            return Known | uchar(bytes->at(0));
        return Known | TwoBytes | quint32(uchar(bytes->at(0))) << 8 | uchar(bytes->at(1));
    }

    static quint32 learnCharacter(QByteArrayView bytes);

    // Indexed by the UTF-16 unit, and by the byte or the lead and trail byte.
    std::array<quint32, 0x10000> m_toBytes{};
    std::array<quint32, 0x10000> m_toCharacter{};
};

CharacterTables &characterTables()
{
    // Per thread, as the converters are; made on first use.
    thread_local const std::unique_ptr<CharacterTables> tables = std::make_unique<CharacterTables>();
    return *tables;
}

std::optional<QByteArray> encodeStrict(QStringView text)
{
    QByteArray bytes;
    if (characterTables().encode(text, bytes))
        return bytes;
    return encodeByConverter(text);
}

QString decodeByConverter(QByteArrayView bytes)
{
    thread_local ReusedConverter<QStringDecoder> reused;
    QString text = reused.get().decode(bytes);
    reused.afterUse();
    return text;
}

quint32 CharacterTables::learnCharacter(QByteArrayView bytes)
{
    const QString text = decodeByConverter(bytes);
    if (text.size() != 1 || text.at(0).isSurrogate() || text.at(0) == QChar::ReplacementCharacter)
        return Converter;
    return Known | text.at(0).unicode();
}

} // namespace

namespace Cp932 {

QString windowsForms(const QString &text)
{
    if (!hasJisForm(text))
        return text;
    QString mapped = text;
    for (QChar &c : mapped) {
        switch (c.unicode()) {
        case 0x301C:
            c = QChar(0xFF5E);
            break;
        case 0x2016:
            c = QChar(0x2225);
            break;
        case 0x2212:
            c = QChar(0xFF0D);
            break;
        case 0x00A2:
            c = QChar(0xFFE0);
            break;
        case 0x00A3:
            c = QChar(0xFFE1);
            break;
        case 0x00AC:
            c = QChar(0xFFE2);
            break;
        default:
            break;
        }
    }
    return mapped;
}

QByteArray encode(const QString &text)
{
    if (auto bytes = encodeStrict(text))
        return *bytes;
    const auto bad = firstUnencodable(text);
    throw EncodingError(unencodableMessage(bad.value_or(QStringLiteral("?"))));
}

void appendEncoded(QByteArray &bytes, const QString &text)
{
    if (!characterTables().encode(text, bytes))
        bytes += encode(text);
}

QString decode(const QByteArray &bytes)
{
    QString text;
    if (characterTables().decode(bytes, text))
        return text;
    return decodeByConverter(bytes);
}

std::optional<QString> firstUnencodable(const QString &text)
{
    if (encodeStrict(text))
        return std::nullopt;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = codePointLength(text, i);
        const QString ch = text.mid(i, len);
        // A lone surrogate is never encodable.
        if (len == 1 && ch.at(0).isSurrogate())
            return ch;
        if (!encodeStrict(ch))
            return ch;
        i += len;
    }
    return std::nullopt;
}

int byteLength(const QString &text)
{
    if (auto bytes = encodeStrict(text))
        return int(bytes->size());
    int total = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = codePointLength(text, i);
        const auto one = encodeStrict(QStringView(text).mid(i, len));
        total += one ? int(one->size()) : 2;
        i += len;
    }
    return total;
}

QString truncateToBytes(const QString &text, int maxBytes)
{
    if (byteLength(text) <= maxBytes)
        return text;
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype len = codePointLength(text, i);
        const auto one = encodeStrict(QStringView(text).mid(i, len));
        const int size = one ? int(one->size()) : 2;
        if (used + size > maxBytes)
            break;
        used += size;
        i += len;
    }
    return text.left(i);
}

QString unencodableMessage(const QString &character)
{
    QString code;
    for (char32_t cp : character.toUcs4())
        code += QStringLiteral("U+") +
                QString::number(uint(cp), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("「%1」(%2) はShift-JISで保存できない文字です。\r\n別の文字に置き換えてください。")
        .arg(character, code);
}

bool isControl(QChar character)
{
    const char16_t c = character.unicode();
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::optional<QString> firstRefused(const QString &text, LineBreaks lineBreaks)
{
    for (QChar c : text) {
        if (!isControl(c))
            continue;
        if (lineBreaks == LineBreaks::Allowed && (c == QLatin1Char('\r') || c == QLatin1Char('\n')))
            continue;
        return QString(c);
    }
    return firstUnencodable(text);
}

QString refusedMessage(const QString &character)
{
    if (character.size() == 1 && isControl(character.at(0)))
        return QStringLiteral("制御文字 %1 (U+%2) は入力できません。\r\n取り除いてください。")
            .arg(
                visible(character),
                QString::number(character.at(0).unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    return unencodableMessage(character);
}

QString visible(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            shown += QLatin1Char('^') + QChar(char16_t(u + 0x40));
        else if (u == 0x7F)
            shown += QStringLiteral("^?");
        else if (u >= 0x80 && u <= 0x9F)
            shown += QStringLiteral("<U+%1>").arg(
                QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        else
            shown += c;
    }
    return shown;
}

} // namespace Cp932
