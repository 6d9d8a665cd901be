/*
 * Builds SNTP requests, checks replies and converts between QDateTime and the 64-bit NTP
 * timestamp, which has seconds in its upper half and a binary fraction in its lower. parseReply()
 * yields a UTC time, which toLocalWallClock() turns into local time. The functions share no state
 * and do no network traffic.
 */
#include "sntppacket.h"

#include "datetimes.h"

namespace {

// Seconds from 1900-01-01 to 1970-01-01.
constexpr qint64 kUnixEpochInNtp = 2208988800LL;
// The 32-bit seconds field wraps after this many seconds, first in February 2036.
constexpr qint64 kEraSeconds = 1LL << 32;
constexpr quint32 kEraZeroBit = 0x80000000U;

constexpr int kTransmitOffset = 40;
constexpr quint8 kLeapUnsynchronised = 3;
constexpr quint8 kVersion = 4;
constexpr quint8 kModeClient = 3;
constexpr quint8 kModeServer = 4;
constexpr quint8 kModeBroadcast = 5;
constexpr quint8 kMaxStratum = 15;

// The caller guarantees eight bytes from offset. The quint8 cast stops a negative char from
// setting the higher bits.
quint64 readBigEndian64(const QByteArray &bytes, int offset)
{
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

void writeBigEndian64(QByteArray &bytes, int offset, quint64 value)
{
    for (int i = 7; i >= 0; --i) {
        bytes[offset + i] = char(value & 0xFF);
        value >>= 8;
    }
}

} // namespace

namespace SntpPacket {

QByteArray request(quint64 transmitTimestamp)
{
    QByteArray packet(PacketSize, '\0');
    // (4 << 3) | 3 is 0x23: leap 0, version 4, client mode.
    packet[0] = char((kVersion << 3) | kModeClient);
    writeBigEndian64(packet, kTransmitOffset, transmitTimestamp);
    return packet;
}

std::optional<QDateTime> parseReply(const QByteArray &datagram)
{
    // Must come first, since the reads below rely on the length. Longer datagrams are accepted.
    if (datagram.size() < PacketSize)
        return std::nullopt;
    const quint8 first = quint8(datagram.at(0));
    const quint8 leap = first >> 6;
    const quint8 mode = first & 0x07;
    const quint8 stratum = quint8(datagram.at(1));
    if (leap == kLeapUnsynchronised)
        return std::nullopt;
    if (mode != kModeServer && mode != kModeBroadcast)
        return std::nullopt;
    // Stratum 0 marks a message that carries no usable time, and 16 an unsynchronised server.
    if (stratum == 0 || stratum > kMaxStratum)
        return std::nullopt;
    const quint64 transmit = readBigEndian64(datagram, kTransmitOffset);
    if (transmit == 0)
        return std::nullopt;
    return fromNtpTimestamp(transmit);
}

quint64 toNtpTimestamp(const QDateTime &time)
{
    if (!time.isValid())
        return 0;
    const qint64 msecs = time.toMSecsSinceEpoch();
    qint64 seconds = msecs / 1000;
    qint64 millis = msecs % 1000;
    // Division truncates toward zero: -1 ms gives second 0 and -1 ms, corrected here to second -1
    // and 999 ms.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    // Reduced modulo the era, which is what the 32-bit field of the wire holds.
    qint64 ntpSeconds = (seconds + kUnixEpochInNtp) % kEraSeconds;
    if (ntpSeconds < 0)
        ntpSeconds += kEraSeconds;
    // Nearest binary fraction, so that reading it back gives the same millisecond.
    const quint64 fraction = ((quint64(millis) << 32) + 500) / 1000;
    // Even 999 ms gives a fraction below 2^32, so it cannot spill into the seconds.
    return (quint64(ntpSeconds) << 32) | fraction;
}

QDateTime fromNtpTimestamp(quint64 timestamp)
{
    const quint32 seconds = quint32(timestamp >> 32);
    const quint64 fraction = timestamp & 0xFFFFFFFFULL;
    qint64 sinceNtpEpoch = qint64(seconds);
    // A clear top bit means the era after the wrap: 0 seconds is read as 2036, not 1900.
    if ((seconds & kEraZeroBit) == 0)
        sinceNtpEpoch += kEraSeconds;
    const qint64 millis = qint64((fraction * 1000 + 0x80000000ULL) >> 32); // nearest, may be 1000
    // A rounded-up 1000 ms carries into the next second through this sum.
    const qint64 msecs = (sinceNtpEpoch - kUnixEpochInNtp) * 1000 + millis;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QDateTime toLocalWallClock(const QDateTime &utc)
{
    if (!utc.isValid())
        return {};
    const QDateTime local = utc.toLocalTime();
    return DateTimes::make(local.date(), local.time());
}

} // namespace SntpPacket
