/*
 * Checks where a punch takes its time from: an NTP server, the database server or, when neither
 * can answer, the PC clock. A Responder on the loopback address plays the NTP server with a time
 * in 2021, so a result in 2021 proves that NTP was used and a result close to now proves the
 * fallback. The tests share one database, opened once, but build their own TimeSource.
 * setNtpPort() has to point it at the responder before a time is requested.
 */
#include "datetimes.h"
#include "settingscopies.h"
#include "sntpclient.h"
#include "testdatabase.h"
#include "timesource.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <ctime>
#include <memory>

namespace {

// Seconds since 1900 of 2021-03-05 12:34:56 UTC, worked out independently of the code.
constexpr quint64 kNtpSeconds20210305 = 3823936496ULL;
// 12:34:56 UTC plus nine hours for Tokyo, with the half second that Responder puts in the
// fraction. Local results can match it because initTestCase() sets the zone.
const QDateTime kNtpWallClockTokyo = DateTimes::make(QDate(2021, 3, 5), QTime(21, 34, 56, 500));

// Valid is the one answer the client may accept.
enum class Answer { Valid, Unsynchronised, Stratum0, Stratum16, Short, ZeroTime, Silent, FromAnotherPort };

// Builds a reply that is zero except for its first two bytes and the transmit time in bytes 40 to
// 47. With size 47 the loop stops after seven bytes, so the timestamp lacks its last one.
QByteArray packet(int leap, int stratum, quint64 transmit, int size = 48)
{
    QByteArray bytes(size, '\0');
    // The leap indicator fills the top two bits, followed by version 4 and mode 4, server. Leap 0
    // gives 0x24 and leap 3 gives 0xE4.
    bytes[0] = char((leap << 6) | (4 << 3) | 4);
    bytes[1] = char(stratum);
    // NTP sends the most significant byte first: i = 0 shifts by 56 and i = 7 by 0.
    for (int i = 0; i < 8 && 40 + i < size; ++i)
        bytes[40 + i] = char((transmit >> (56 - 8 * i)) & 0xFF);
    return bytes;
}

// An NTP server of the test's own on 127.0.0.1, answering every request as told.
class Responder final : public QObject
{
public:
    explicit Responder(Answer answer) : m_answer(answer)
    {
        // Port 0 lets the system pick a free port, which port() then reports.
        m_socket.bind(QHostAddress::LocalHost, 0);
        m_other.bind(QHostAddress::LocalHost, 0);
        // The responder lives in the test's own thread, so it can answer only while the query lets
        // the event loop run.
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] { answerAll(); });
    }

    quint16 port() const { return m_socket.localPort(); }
    bool isBound() const { return m_socket.state() == QAbstractSocket::BoundState; }
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    void answerAll()
    {
        // Qt may not signal again while a datagram is left unread, so the queue is emptied each
        // time.
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram request = m_socket.receiveDatagram();
            m_requests << request.data();
            // The upper 32 bits are seconds and the lower 32 a fraction: 0x80000000 out of 2^32 is
            // one half, hence the 500 ms in the expected times.
            const quint64 transmit = (kNtpSeconds20210305 << 32) | 0x80000000ULL;
            QByteArray reply;
            switch (m_answer) {
            case Answer::Valid:
            case Answer::FromAnotherPort:
                reply = packet(0, 2, transmit);
                break;
            case Answer::Unsynchronised:
                reply = packet(3, 2, transmit);
                break;
            case Answer::Stratum0:
                reply = packet(0, 0, transmit);
                break;
            case Answer::Stratum16:
                reply = packet(0, 16, transmit);
                break;
            case Answer::Short:
                reply = packet(0, 2, transmit, 47);
                break;
            case Answer::ZeroTime:
                reply = packet(0, 2, 0);
                break;
            case Answer::Silent:
                // Continues the while loop and so skips the send; a break would send an empty
                // datagram instead of nothing. The request is already recorded by then.
                continue;
            }
            // The reply is valid and has the right address, so only a check of the sender's port
            // can turn it down.
            QUdpSocket &from = m_answer == Answer::FromAnotherPort ? m_other : m_socket;
            from.writeDatagram(reply, request.senderAddress(), request.senderPort());
        }
    }

    Answer m_answer;
    QUdpSocket m_socket;
    QUdpSocket m_other;
    QList<QByteArray> m_requests;
};

// The server's (or the PC's) clock: close to now, far from the responder's 2021.
bool isNow(const QDateTime &time, const QDateTime &before, const QDateTime &after)
{
    return time.isValid() && time >= before.addSecs(-2) && time <= after.addSecs(2);
}

} // namespace

class tst_TimeSource : public QObject
{
    Q_OBJECT

private:
    // m_modules comes from m_db->open(), so it is released before m_db, both in cleanupTestCase()
    // and by the order of declaration.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<DataModules> m_modules;

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Tokyo");
        // Makes the C library take up the changed TZ, which localtime_r() need not do by itself.
        tzset();
        TestDatabase::initEnvironment();
        m_db = std::make_unique<TestDatabase>();
        m_modules = m_db->open();
    }

    void cleanupTestCase()
    {
        m_modules.reset();
        m_db.reset();
    }

    void defaults()
    {
        TimeSource source(m_modules->DM_db_m);
        // 123 is the standard NTP port. The wait of 1500 ms checked next is what the time limits
        // in ntpAnswers() are built around.
        QCOMPARE(source.ntpPort(), quint16(123));
        QCOMPARE(source.ntpWait(), std::chrono::milliseconds(1500));
    }

    void ntpAnswers_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("ntpTime");
        QTest::newRow("valid") << Answer::Valid << true;
        QTest::newRow("unsynchronised, leap indicator 3") << Answer::Unsynchronised << false;
        QTest::newRow("stratum 0") << Answer::Stratum0 << false;
        QTest::newRow("stratum 16") << Answer::Stratum16 << false;
        QTest::newRow("47 bytes") << Answer::Short << false;
        QTest::newRow("zero transmit time") << Answer::ZeroTime << false;
        QTest::newRow("no answer") << Answer::Silent << false;
        QTest::newRow("answer from another port") << Answer::FromAnotherPort << false;
    }

    // A refused or absent answer is no error for the caller: GetSNTPTime() must still return a
    // valid time close to now.
    void ntpAnswers()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, ntpTime);
        Responder responder(answer);
        QVERIFY(responder.isBound());
        TimeSource source(m_modules->DM_db_m);
        source.setNtpPort(responder.port());

        const QDateTime before = DateTimes::nowLocal();
        QElapsedTimer elapsed;
        elapsed.start();
        const QDateTime time = source.GetSNTPTime(QStringLiteral("127.0.0.1"));
        const qint64 took = elapsed.elapsed();
        const QDateTime after = DateTimes::nowLocal();

        if (ntpTime)
            QCOMPARE(time, kNtpWallClockTokyo);
        else
            QVERIFY2(isNow(time, before, after), qPrintable(time.toString(Qt::ISODateWithMs)));
        // One request in client mode.
        QCOMPARE(responder.requests().size(), 1);
        QCOMPARE(responder.requests().first().size(), 48);
        // The low three bits of the first byte hold the mode, and 3 is client.
        QCOMPARE(quint8(responder.requests().first().at(0)) & 0x07, 3);
        // Within the bounded wait; an answer, good or bad, decides at once.
        QVERIFY2(took < 2000, qPrintable(QString::number(took)));
        // In these two cases the client waits out its 1500 ms, so 1400 to 2000 ms is allowed. A
        // datagram from the wrong port must be ignored and not end the wait early.
        if (answer == Answer::Silent || answer == Answer::FromAnotherPort)
            QVERIFY2(took >= 1400, qPrintable(QString::number(took)));
        else
            QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    }

    void hostNamesAreResolved()
    {
        Responder responder(Answer::Valid);
        TimeSource source(m_modules->DM_db_m);
        source.setNtpPort(responder.port());
        QCOMPARE(source.GetSNTPTime(QStringLiteral("localhost")), kNtpWallClockTokyo);
    }

    void unusableHosts_data()
    {
        QTest::addColumn<QString>("host");
        // The .invalid domain is reserved and has no hosts, so the lookup fails on any properly
        // run network.
        QTest::newRow("unresolvable") << "clocklog-ntp.invalid";
        QTest::newRow("empty") << "";
        QTest::newRow("not a host name") << "ntp server;rm -rf";
    }

    void unusableHosts()
    {
        QFETCH(QString, host);
        TimeSource source(m_modules->DM_db_m);
        const QDateTime before = DateTimes::nowLocal();
        QElapsedTimer elapsed;
        elapsed.start();
        const QDateTime time = source.GetSNTPTime(host);
        QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(isNow(time, before, DateTimes::nowLocal()));
    }

    // Failure is an empty optional with a text in lastError(). The client gives UTC, 12:34 here;
    // the change to 21:34 local time happens in TimeSource.
    void theClientTellsWhy()
    {
        Responder responder(Answer::Stratum0);
        SntpClient client(QStringLiteral("127.0.0.1"), responder.port());
        QVERIFY(!client.query().has_value());
        QVERIFY(!client.lastError().isEmpty());
        Responder good(Answer::Valid);
        SntpClient again(QStringLiteral("127.0.0.1"), good.port());
        const std::optional<QDateTime> utc = again.query();
        QVERIFY(utc.has_value());
        QCOMPARE(*utc, QDateTime(QDate(2021, 3, 5), QTime(12, 34, 56, 500), Qt::UTC));
        QVERIFY(again.lastError().isEmpty());
    }

    void withoutTheDatabaseThePcClockAnswers()
    {
        // A data module that never reached its server.
        TDM_db_m offline(TestDatabase::account());
        // The module is separate from m_modules, so the shared connection stays usable for the
        // other tests.
        offline.SQLC_DB.setDatabase(m_db->folder() + QStringLiteral("/missing/DATA.FDB"));
        TimeSource source(offline);
        // This answer is refused, which rules out NTP as well and leaves the PC clock as the last
        // source.
        Responder responder(Answer::Unsynchronised);
        source.setNtpPort(responder.port());
        const QDateTime before = DateTimes::nowLocal();
        // C++ does not fix the order in which arguments are evaluated, so the closing time may be
        // read before the call. The two seconds allowed by isNow() cover a call shorter than that.
        QVERIFY(isNow(source.GET_SERVER_TIME(), before, DateTimes::nowLocal()));
        QVERIFY(isNow(source.GetSNTPTime(QStringLiteral("127.0.0.1")), before, DateTimes::nowLocal()));
        SettingsCopies settings;
        settings.NTPServerFlg = QStringLiteral("True");
        settings.NTPServer = QStringLiteral("127.0.0.1");
        QVERIFY(isNow(source.punchTime(settings), before, DateTimes::nowLocal()));
        settings.NTPServerFlg = QStringLiteral("False");
        QVERIFY(isNow(source.punchTime(settings), before, DateTimes::nowLocal()));
    }

    // Only the exact text True turns NTP on: case counts, and a leading blank is not trimmed.
    void punchTimeChoosesByTheFlag_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("ntpTime");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("true") << "true" << false;
        QTest::newRow("TRUE") << "TRUE" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("blank before") << " True" << false;
    }

    void punchTimeChoosesByTheFlag()
    {
        QFETCH(QString, flag);
        QFETCH(bool, ntpTime);
        // The responder would give a valid time in every row, so a wrong choice shows in the
        // returned time.
        Responder responder(Answer::Valid);
        TimeSource source(m_modules->DM_db_m);
        source.setNtpPort(responder.port());
        SettingsCopies settings;
        settings.NTPServerFlg = flag;
        settings.NTPServer = QStringLiteral("127.0.0.1");
        const QDateTime before = DateTimes::nowLocal();
        const QDateTime time = source.punchTime(settings);
        QCOMPARE(TimeSource::usesNtp(settings), ntpTime);
        if (ntpTime)
            QCOMPARE(time, kNtpWallClockTokyo);
        else
            QVERIFY(isNow(time, before, DateTimes::nowLocal()));
        // With the flag off not even a request may go out, which the returned time alone could not
        // show.
        QCOMPARE(responder.requests().size(), ntpTime ? 1 : 0);
    }
};

QTEST_MAIN(tst_TimeSource)
#include "tst_timesource.moc"
