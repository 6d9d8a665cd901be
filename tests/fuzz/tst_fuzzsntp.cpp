#include "fuzzrun.h"
#include "sntppacket.h"

#include <QtTest>

namespace {

quint64 bigEndian64(const QByteArray &bytes, int at)
{
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// What the reader must decide, written out independently: only a full answer from a
// synchronised server (or broadcast) of a usable stratum with a transmit time is trusted.
bool trustworthy(const QByteArray &datagram)
{
    if (datagram.size() < SntpPacket::PacketSize)
        return false;
    const quint8 first = quint8(datagram.at(0));
    const int mode = first & 7;
    const int stratum = quint8(datagram.at(1));
    return (first >> 6) != 3 && (mode == 4 || mode == 5) && stratum >= 1 && stratum <= 15 &&
           bigEndian64(datagram, 40) != 0;
}

// A plausible server answer: version 4, mode 4, stratum 2, a transmit time.
QByteArray answer(FuzzRun &run)
{
    QByteArray datagram = run.bytes(SntpPacket::PacketSize);
    datagram[0] = char((run.below(3) << 6) | (4 << 3) | 4);
    datagram[1] = char(1 + run.below(15));
    return datagram;
}

} // namespace

// The answer of an NTP server comes from the network: any bytes may arrive.
class tst_FuzzSntp : public QObject
{
    Q_OBJECT

private slots:
    void randomAndMutatedAnswers()
    {
        FuzzRun run(0x5A7A, 200000);
        int trusted = 0;
        while (run.next()) {
            QByteArray datagram;
            switch (run.below(3)) {
            case 0:
                datagram = run.bytes(run.below(2 * SntpPacket::PacketSize));
                break;
            case 1:
                datagram = run.mutate(answer(run), 1 + run.below(4));
                break;
            default:
                datagram = answer(run);
                break;
            }
            const std::optional<QDateTime> time = SntpPacket::parseReply(datagram);
            QVERIFY2(time.has_value() == trustworthy(datagram), datagram.toHex().constData());
            if (time) {
                ++trusted;
                QVERIFY(time->isValid());
                QCOMPARE(time->timeSpec(), Qt::UTC);
                // The same reading as the timestamp conversion, to the millisecond.
                QCOMPARE(*time, SntpPacket::fromNtpTimestamp(bigEndian64(datagram, 40)));
                QVERIFY(time->date() >= QDate(1968, 1, 20) && time->date() <= QDate(2104, 2, 27));
            }
        }
        QVERIFY(trusted > 0);
        qInfo("%d answers (seed %u), %d trusted", run.iterations(), run.seed(), trusted);
    }

    void shortAnswersAreRefused()
    {
        FuzzRun run(0x5A7B, 20000, 1.0);
        while (run.next()) {
            const QByteArray full = answer(run);
            QVERIFY(!SntpPacket::parseReply(full.left(run.below(SntpPacket::PacketSize))));
        }
    }

    void timestampsRoundTrip()
    {
        FuzzRun run(0x5A7C, 200000, 1.0);
        const qint64 first = QDateTime(QDate(1968, 1, 21), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        const qint64 last = QDateTime(QDate(2104, 2, 25), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        while (run.next()) {
            const QDateTime time = QDateTime::fromMSecsSinceEpoch(
                first + qint64(run.random().bounded(quint64(last - first))), Qt::UTC);
            QCOMPARE(SntpPacket::fromNtpTimestamp(SntpPacket::toNtpTimestamp(time)), time);
            // A request carries the timestamp it was given.
            const QByteArray request = SntpPacket::request(SntpPacket::toNtpTimestamp(time));
            QCOMPARE(request.size(), SntpPacket::PacketSize);
            QCOMPARE(bigEndian64(request, 40), SntpPacket::toNtpTimestamp(time));
        }
    }
};

QTEST_GUILESS_MAIN(tst_FuzzSntp)
#include "tst_fuzzsntp.moc"
