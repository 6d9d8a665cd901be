/*
 * Reads and writes little-endian numbers at byte positions in record data, and unpacks RK numbers.
 * Access at a given position first passes one shared bounds check that throws XlsError, while the
 * append functions grow the array and need no room in it. The 32-bit forms are built from two
 * 16-bit ones, low half first.
 */
#include "biffbytes.h"

#include "xlserror.h"

#include <QString>

#include <cstring>

namespace {

void need(const QByteArray &data, qsizetype pos, qsizetype size)
{
    // Ending exactly at the end is allowed: 2 bytes at position 4 of 6 pass, at position 5 they
    // throw. A negative position, as from counting back in data that is too short, throws too.
    if (pos < 0 || size < 0 || pos + size > data.size())
        throw XlsError(QStringLiteral("Excelファイルの内容が壊れています (レコードが途中で切れています)。"));
}

} // namespace

namespace BiffBytes {

quint8 u8(const QByteArray &data, qsizetype pos)
{
    need(data, pos, 1);
    return quint8(data[pos]);
}

quint16 u16(const QByteArray &data, qsizetype pos)
{
    need(data, pos, 2);
    return quint16(quint8(data[pos]) | (quint8(data[pos + 1]) << 8));
}

quint32 u32(const QByteArray &data, qsizetype pos)
{
    need(data, pos, 4);
    return quint32(u16(data, pos)) | (quint32(u16(data, pos + 2)) << 16);
}

double f64(const QByteArray &data, qsizetype pos)
{
    need(data, pos, 8);
    quint64 bits = 0;
    // Going from the highest byte down leaves byte 0 in the lowest bits whatever the host's byte
    // order.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | quint8(data[pos + i]);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void setU16(QByteArray &data, qsizetype pos, quint16 value)
{
    need(data, pos, 2);
    data[pos] = char(value & 0xFF);
    data[pos + 1] = char(value >> 8);
}

void setU32(QByteArray &data, qsizetype pos, quint32 value)
{
    setU16(data, pos, quint16(value & 0xFFFF));
    setU16(data, pos + 2, quint16(value >> 16));
}

void setF64(QByteArray &data, qsizetype pos, double value)
{
    need(data, pos, 8);
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        data[pos + i] = char((bits >> (8 * i)) & 0xFF);
}

void appendU8(QByteArray &data, quint8 value)
{
    data.append(char(value));
}

void appendU16(QByteArray &data, quint16 value)
{
    data.append(char(value & 0xFF));
    data.append(char(value >> 8));
}

void appendU32(QByteArray &data, quint32 value)
{
    appendU16(data, quint16(value & 0xFFFF));
    appendU16(data, quint16(value >> 16));
}

void appendF64(QByteArray &data, double value)
{
    // setF64 only overwrites, so the eight bytes must exist first.
    data.append(QByteArray(8, '\0'));
    setF64(data, data.size() - 8, value);
}

bool fitsCompressed(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

void appendCharacters(QByteArray &data, QStringView text, bool compressed)
{
    // Compressed output keeps just the low byte of each character, so text that fails
    // fitsCompressed must go out uncompressed.
    for (const QChar c : text) {
        if (compressed)
            appendU8(data, quint8(c.unicode()));
        else
            appendU16(data, c.unicode());
    }
}

// Bit 1 selects integer or double, bit 0 a division by 100. For 0x1EF both are set: 495 >> 2 is
// 123, giving 1.23. The shift works on the signed value, so negative integers keep their sign.
double rkToDouble(quint32 rk)
{
    double value = 0;
    if (rk & 0x02) {
        // A 30-bit signed integer in the upper bits.
        value = double(qint32(rk) >> 2);
    } else {
        // The upper 30 bits of an IEEE double; the lower 34 bits are zero.
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

} // namespace BiffBytes
