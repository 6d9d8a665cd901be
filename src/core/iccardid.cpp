/*
 * Converts card identifiers, from a reader's answer or from typing, to one upper-case hexadecimal
 * form, so that both can be compared as text.
 */
#include "iccardid.h"

namespace IcCardId {

namespace {

// MIFARE UIDs are 4, 7 or 10 bytes, a FeliCa IDm 8; longer answers are not identifiers.
constexpr int kShortest = 4;
constexpr int kLongest = 16;

} // namespace

QByteArray getDataCommand()
{
    return QByteArray::fromHex("FFCA000000");
}

std::optional<QString> fromGetDataResponse(const QByteArray &response)
{
    // At least 4 identifier bytes and 2 status bytes; this also keeps the indexes below in range.
    if (response.size() < kShortest + 2)
        return std::nullopt;
    // char may be signed, and 0x90 would then compare as a negative number.
    if (quint8(response.at(response.size() - 2)) != 0x90 || quint8(response.at(response.size() - 1)) != 0x00)
        return std::nullopt;
    const QByteArray id = response.left(response.size() - 2);
    if (id.size() > kLongest)
        return std::nullopt;
    return QString::fromLatin1(id.toHex().toUpper());
}

std::optional<QString> normalised(const QString &typed)
{
    QString hex;
    for (const QChar c : typed) {
        if (c == QLatin1Char(' ') || c == QLatin1Char(':') || c == QLatin1Char('-'))
            continue;
        // Characters outside Latin-1, full-width digits included, become 0 and are refused.
        const char l = c.toLatin1();
        const bool digit = (l >= '0' && l <= '9') || (l >= 'a' && l <= 'f') || (l >= 'A' && l <= 'F');
        if (!digit)
            return std::nullopt;
        hex += c.toUpper();
    }
    // Two digits make a byte, so 8 to 32 digits pass.
    if (hex.size() % 2 != 0 || hex.size() < 2 * kShortest || hex.size() > 2 * kLongest)
        return std::nullopt;
    return hex;
}

} // namespace IcCardId
