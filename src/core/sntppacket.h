#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

#include <optional>

// The SNTP messages of one time query (RFC 4330): the client request and the reading of
// the server's answer. Sending and waiting belong to the caller; nothing here touches the
// network, so every check of an answer can be tried on made-up bytes.
namespace SntpPacket {

inline constexpr int PacketSize = 48;
inline constexpr quint16 Port = 123;

// A 48-byte client request: leap indicator 0, version 4, mode 3. The transmit timestamp
// (NTP format, see toNtpTimestamp) comes back in the answer's originate field.
QByteArray request(quint64 transmitTimestamp = 0);

// The answer's transmit time as Coordinated Universal Time (Qt::UTC here really is UTC,
// unlike the program's wall-clock values; see toLocalWallClock). Nothing when the answer
// cannot be trusted: shorter than 48 bytes, unsynchronised (leap indicator 3), stratum 0
// (kiss-o'-death) or above 15, not from a server or broadcast (mode 4 or 5), or with a
// zero transmit timestamp. Any bytes are safe to pass.
std::optional<QDateTime> parseReply(const QByteArray &datagram);

// 64-bit NTP timestamps: seconds since 1900-01-01 UTC in the high half, binary fraction
// in the low half. The seconds wrap in 2036; a value with the top bit clear is read as
// the era after the wrap, so the readable range is 1968-01-20 to 2104-02-26.
quint64 toNtpTimestamp(const QDateTime &time);
QDateTime fromNtpTimestamp(quint64 timestamp);

// A real UTC time as the machine's local wall-clock time in the program's convention
// (DateTimes): DateTimes::toWallClock would take the UTC value as it stands.
QDateTime toLocalWallClock(const QDateTime &utc);

} // namespace SntpPacket
