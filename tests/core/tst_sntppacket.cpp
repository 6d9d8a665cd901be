/*
 * Checks the SNTP packet functions against hand-built datagrams: the bytes of a request, which
 * replies are accepted, and how 64-bit NTP timestamps turn into UTC times and back. The
 * data-driven tests build replies with answer() and expectations with utc(), so both sides are
 * made without the code under test. The time zone is fixed before the first test, which the wall
 * clock test depends on. The last test feeds random bytes to the parser and checks the bounds of
 * what it accepts.
 */
#include "sntppacket.h"

#include <QRandomGenerator>
#include <QtTest>

#include <ctime>

namespace {

// Seconds since 1900 of 2021-03-05 12:34:56 UTC, worked out independently of the code.
constexpr quint64 kNtpSeconds20210305 = 3823936496ULL;

// Packs leap into the top two bits, version into the next three and mode into the low three: 0, 4,
// 4 gives 0x24. The timestamp starts at byte 40, most significant byte first, and is cut off at
// size, which must be at least 2 for the header bytes.
QByteArray answer(int leap, int version, int mode, int stratum, quint64 transmit, int size = 48)
{
    QByteArray packet(size, '\0');
    packet[0] = char((leap << 6) | (version << 3) | mode);
    packet[1] = char(stratum);
    for (int i = 0; i < 8 && 40 + i < size; ++i)
        packet[40 + i] = char((transmit >> (56 - 8 * i)) & 0xFF);
    return packet;
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

} // namespace

class TestSntpPacket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void request();
    void requestCarriesTheTransmitTimestamp();
    void parseReply_data();
    void parseReply();
    void eras_data();
    void eras();
    void timestampRoundTrip();
    void localWallClock();
    void anyBytesAreSafe();
};

void TestSntpPacket::initTestCase()
{
    // Tokyo is nine hours ahead of UTC with no summer time, so localWallClock() can expect fixed
    // values on any machine; tzset() makes the C library take up the new zone.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
}

void TestSntpPacket::request()
{
    const QByteArray packet = SntpPacket::request();
    QCOMPARE(packet.size(), 48);
    QCOMPARE(quint8(packet.at(0)), quint8(0x23)); // leap 0, version 4, mode 3
    QCOMPARE(packet.mid(1), QByteArray(47, '\0'));
}

void TestSntpPacket::requestCarriesTheTransmitTimestamp()
{
    const QByteArray packet = SntpPacket::request(0x0102030405060708ULL);
    QCOMPARE(packet.size(), 48);
    QCOMPARE(packet.mid(40), QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    QCOMPARE(packet.mid(1, 39), QByteArray(39, '\0'));
}

void TestSntpPacket::parseReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QDateTime>("time");

    // The high 32 bits are whole seconds and the low 32 a fraction of 2^32, so 0x80000000 is 500
    // ms.
    const quint64 transmit = (kNtpSeconds20210305 << 32) | 0x80000000ULL; // and a half second
    const QDateTime expected = utc(2021, 3, 5, 12, 34, 56, 500);

    QTest::newRow("server answer") << answer(0, 4, 4, 2, transmit) << expected;
    QTest::newRow("version 3 server") << answer(0, 3, 4, 2, transmit) << expected;
    QTest::newRow("broadcast") << answer(0, 4, 5, 2, transmit) << expected;
    QTest::newRow("leap second warning") << answer(1, 4, 4, 2, transmit) << expected;
    QTest::newRow("stratum 1") << answer(0, 4, 4, 1, transmit) << expected;
    QTest::newRow("stratum 15") << answer(0, 4, 4, 15, transmit) << expected;
    QTest::newRow("with authenticator") << answer(0, 4, 4, 2, transmit, 68) << expected;
    // An invalid QDateTime() as the expected time means that the reply must be refused.
    QTest::newRow("unsynchronised") << answer(3, 4, 4, 2, transmit) << QDateTime();
    QTest::newRow("stratum 0") << answer(0, 4, 4, 0, transmit) << QDateTime();
    QTest::newRow("stratum 16") << answer(0, 4, 4, 16, transmit) << QDateTime();
    QTest::newRow("stratum 255") << answer(0, 4, 4, 255, transmit) << QDateTime();
    QTest::newRow("client mode echoed") << answer(0, 4, 3, 2, transmit) << QDateTime();
    QTest::newRow("symmetric active") << answer(0, 4, 1, 2, transmit) << QDateTime();
    QTest::newRow("control mode") << answer(0, 4, 6, 2, transmit) << QDateTime();
    QTest::newRow("mode 0") << answer(0, 4, 0, 2, transmit) << QDateTime();
    QTest::newRow("zero transmit") << answer(0, 4, 4, 2, 0) << QDateTime();
    QTest::newRow("47 bytes") << answer(0, 4, 4, 2, transmit).left(47) << QDateTime();
    QTest::newRow("empty") << QByteArray() << QDateTime();
}

void TestSntpPacket::parseReply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QDateTime, time);
    const auto parsed = SntpPacket::parseReply(datagram);
    QCOMPARE(parsed.has_value(), time.isValid());
    if (time.isValid()) {
        QCOMPARE(*parsed, time);
        // Equality of QDateTime compares instants, so the time spec needs a check of its own.
        QCOMPARE(parsed->timeSpec(), Qt::UTC);
    }
}

void TestSntpPacket::eras_data()
{
    QTest::addColumn<quint64>("seconds");
    QTest::addColumn<QDateTime>("time");

    // Seconds with the top bit set count from 1900; smaller ones count from the wrap at 2036-02-07
    // 06:28:16. So 0x80000000 is in 1968 and 0x7FFFFFFF in 2104. Zero has no row, as a zero
    // transmit time is refused.
    QTest::newRow("first of era 0 read") << quint64(0x80000000) << utc(1968, 1, 20, 3, 14, 8);
    QTest::newRow("2021") << kNtpSeconds20210305 << utc(2021, 3, 5, 12, 34, 56);
    QTest::newRow("last second of era 0") << quint64(0xFFFFFFFF) << utc(2036, 2, 7, 6, 28, 15);
    QTest::newRow("first second after the wrap") << quint64(1) << utc(2036, 2, 7, 6, 28, 17);
    QTest::newRow("last of era 1 read") << quint64(0x7FFFFFFF) << utc(2104, 2, 26, 9, 42, 23);
}

void TestSntpPacket::eras()
{
    QFETCH(quint64, seconds);
    QFETCH(QDateTime, time);
    const auto parsed = SntpPacket::parseReply(answer(0, 4, 4, 2, seconds << 32));
    QVERIFY(parsed);
    QCOMPARE(*parsed, time);
    QCOMPARE(SntpPacket::toNtpTimestamp(time), seconds << 32);
}

void TestSntpPacket::timestampRoundTrip()
{
    // One millisecond is 4294967.296 units of the fraction, so cutting off decimals both ways
    // would bring 1 ms back as 0.
    const QDateTime times[] = {utc(2021, 3, 5, 12, 34, 56, 1), utc(2021, 3, 5, 12, 34, 56, 999),
                               utc(1999, 12, 31, 23, 59, 59, 500), utc(2040, 1, 1, 0, 0, 0, 123)};
    for (const QDateTime &time : times)
        QCOMPARE(SntpPacket::fromNtpTimestamp(SntpPacket::toNtpTimestamp(time)), time);
    // The wrap instant itself is a zero timestamp on the wire.
    QCOMPARE(SntpPacket::toNtpTimestamp(utc(2036, 2, 7, 6, 28, 16)), quint64(0));
    QCOMPARE(SntpPacket::toNtpTimestamp(QDateTime()), quint64(0));
}

void TestSntpPacket::localWallClock()
{
    // 15:30 plus nine hours is 00:30 on the next day; the result holds the local reading but is
    // labelled UTC.
    const QDateTime wall = SntpPacket::toLocalWallClock(utc(2021, 3, 5, 15, 30, 0));
    QCOMPARE(wall.date(), QDate(2021, 3, 6));
    QCOMPARE(wall.time(), QTime(0, 30));
    QCOMPARE(wall.timeSpec(), Qt::UTC);
    QVERIFY(!SntpPacket::toLocalWallClock(QDateTime()).isValid());
}

void TestSntpPacket::anyBytesAreSafe()
{
    QRandomGenerator random(20210305);
    const QDateTime earliest = utc(1968, 1, 20, 3, 14, 8);
    // One second past the reading of 0x7FFFFFFF, because the random fraction can add almost a
    // whole second to it.
    const QDateTime latest = utc(2104, 2, 26, 9, 42, 24);
    int accepted = 0;
    for (int i = 0; i < 100000; ++i) {
        QByteArray bytes(int(random.bounded(0, 100)), '\0');
        for (char &b : bytes)
            b = char(random.bounded(256));
        const auto parsed = SntpPacket::parseReply(bytes);
        if (parsed) {
            ++accepted;
            QVERIFY(bytes.size() >= 48);
            QVERIFY(parsed->isValid());
            QVERIFY(*parsed >= earliest && *parsed <= latest);
        }
    }
    // About one random datagram in 180 passes every check; the checks above must have run.
    QVERIFY(accepted > 200);
}

QTEST_APPLESS_MAIN(TestSntpPacket)
#include "tst_sntppacket.moc"
