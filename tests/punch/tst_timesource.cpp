/*
 * Runs the time source against a small NTP server on the loopback address and checks which clock
 * it ends up using. Each test builds a Responder that gives one kind of answer, points a
 * TimeSource at its port and compares the returned time with readings of the PC's clock taken
 * around the call. An answer that cannot be used leads to the database server's time, and without
 * a database to the PC's own. The tests share one database, opened before the first and closed
 * after the last. Client and responder run in one thread, so a query gets its answer only if it
 * processes events while it waits.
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

// What the responder does with a request. FromAnotherPort sends the same good packet as Valid, so
// only the sender's port can make the client refuse it.
enum class Answer { Valid, Unsynchronised, Stratum0, Stratum16, Short, ZeroTime, Silent, FromAnotherPort };

// Builds a server answer with only the first two bytes and the transmit time filled in. The time
// goes into bytes 40 to 47, highest byte first. With a size of 47 the loop stops before the last
// byte, so the packet is short by exactly one.
QByteArray packet(int leap, int stratum, quint64 transmit, int size = 48)
{
    QByteArray bytes(size, '\0');
    // Leap indicator in the top two bits, then version 4, then mode 4 for a server. Leap 0 gives
    // 0x24, leap 3 gives 0xE4.
    bytes[0] = char((leap << 6) | (4 << 3) | 4);
    bytes[1] = char(stratum);
    for (int i = 0; i < 8 && 40 + i < size; ++i)
        bytes[40 + i] = char((transmit >> (56 - 8 * i)) & 0xFF);
    return bytes;
}

// An NTP answer this far ahead of the PC's clock: near enough to be believed, far enough to
// tell from the database server's time.
constexpr qint64 kAheadSeconds = 180;

// Seconds since 1900 of a UTC time, in the 32 bits of the NTP timestamp (which wrap in 2036).
quint64 ntpSeconds(const QDateTime &utc)
{
    // 2208988800 is the number of seconds from 1900 to 1970. The mask drops the carry after 2036,
    // so a date in 2101 goes out with the same bits as one about 136 years earlier.
    return quint64(utc.toSecsSinceEpoch() + 2208988800LL) & 0xFFFFFFFFULL;
}

// An NTP server of the test's own on 127.0.0.1, answering every request as told: at a fixed
// time, or kAheadSeconds ahead of the PC.
class Responder final : public QObject
{
public:
    explicit Responder(Answer answer, const QDateTime &fixedUtc = {}) : m_answer(answer), m_fixed(fixedUtc)
    {
        // Port 0 lets the system pick a free port, so tests must pass port() on to the client. The
        // second socket gets a port of its own.
        m_socket.bind(QHostAddress::LocalHost, 0);
        m_other.bind(QHostAddress::LocalHost, 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] { answerAll(); });
    }

    quint16 port() const { return m_socket.localPort(); }
    bool isBound() const { return m_socket.state() == QAbstractSocket::BoundState; }
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    // Empties the socket on each call, because readyRead is not emitted again for datagrams left
    // unread. A request is recorded before the answer is chosen, so silent responders count theirs
    // too.
    void answerAll()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram request = m_socket.receiveDatagram();
            m_requests << request.data();
            const quint64 seconds = m_fixed.isValid()
                                        ? ntpSeconds(m_fixed)
                                        : ntpSeconds(QDateTime::currentDateTimeUtc().addSecs(kAheadSeconds));
            // The upper 32 bits are whole seconds, the lower 32 a fraction. 0x80000000 is half of
            // 2^32, so each nonzero time sent ends in .5 seconds.
            const quint64 transmit = (seconds << 32) | 0x80000000ULL;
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
                // Continues the while loop, not the switch, so nothing is written for this
                // request.
                continue;
            }
            QUdpSocket &from = m_answer == Answer::FromAnotherPort ? m_other : m_socket;
            from.writeDatagram(reply, request.senderAddress(), request.senderPort());
        }
    }

    Answer m_answer;
    QDateTime m_fixed;
    QUdpSocket m_socket;
    QUdpSocket m_other;
    QList<QByteArray> m_requests;
};

// The server's (or the PC's) clock: close to now, not the responder's time.
bool isNow(const QDateTime &time, const QDateTime &before, const QDateTime &after)
{
    // Two seconds either way absorb the half second in the answers and the time between the
    // readings. With the responder 180 seconds ahead, its time starts to pass isNtpTime at 178
    // seconds, far beyond what passes here.
    return time.isValid() && time >= before.addSecs(-2) && time <= after.addSecs(2);
}

// The responder's time, as a local wall-clock value.
bool isNtpTime(const QDateTime &time, const QDateTime &before, const QDateTime &after)
{
    return isNow(time, before.addSecs(kAheadSeconds), after.addSecs(kAheadSeconds));
}

} // namespace

class tst_TimeSource : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<DataModules> m_modules;

private slots:
    void initTestCase()
    {
        // Set before any local time is computed. The expected texts further down are UTC plus nine
        // hours, whatever zone the machine is in.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        TestDatabase::initEnvironment();
        m_db = std::make_unique<TestDatabase>();
        m_modules = m_db->open();
    }

    void cleanupTestCase()
    {
        // The modules were opened from the database, so they go first.
        m_modules.reset();
        m_db.reset();
    }

    void defaults()
    {
        TimeSource source(m_modules->DM_db_m);
        QCOMPARE(source.ntpPort(), quint16(123));
        // The time limits in ntpAnswers are built around this wait: at least 1400 ms when no
        // usable sender answers, under 2000 ms in every case.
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
            QVERIFY2(isNtpTime(time, before, after), qPrintable(time.toString(Qt::ISODateWithMs)));
        else
            QVERIFY2(isNow(time, before, after), qPrintable(time.toString(Qt::ISODateWithMs)));
        QVERIFY(source.ntpWarning().isEmpty());
        // One request in client mode.
        QCOMPARE(responder.requests().size(), 1);
        QCOMPARE(responder.requests().first().size(), 48);
        // The low three bits are the mode, and 3 is a client. A first byte of 0x23, version 4,
        // gives 3.
        QCOMPARE(quint8(responder.requests().first().at(0)) & 0x07, 3);
        // Within the bounded wait; an answer, good or bad, decides at once.
        QVERIFY2(took < 2000, qPrintable(QString::number(took)));
        // A packet from the wrong port must not end the wait, so it takes as long as silence. A
        // bad packet from the right port ends it early.
        if (answer == Answer::Silent || answer == Answer::FromAnotherPort)
            QVERIFY2(took >= 1400, qPrintable(QString::number(took)));
        else
            QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    }

    void hostNamesAreResolved()
    {
        // The responder listens on IPv4 only, so localhost has to be tried at its IPv4 address for
        // this to pass.
        Responder responder(Answer::Valid);
        TimeSource source(m_modules->DM_db_m);
        source.setNtpPort(responder.port());
        const QDateTime before = DateTimes::nowLocal();
        QVERIFY(isNtpTime(source.GetSNTPTime(QStringLiteral("localhost")), before, DateTimes::nowLocal()));
    }

    void unusableHosts_data()
    {
        QTest::addColumn<QString>("host");
        // The .invalid domain is reserved and never resolves. A failed lookup has to fit in the
        // time limit as well.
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

    void theClientTellsWhy()
    {
        Responder responder(Answer::Stratum0);
        SntpClient client(QStringLiteral("127.0.0.1"), responder.port());
        QVERIFY(!client.query().has_value());
        QVERIFY(!client.lastError().isEmpty());
        Responder good(Answer::Valid, QDateTime(QDate(2021, 3, 5), QTime(12, 34, 56), Qt::UTC));
        SntpClient again(QStringLiteral("127.0.0.1"), good.port());
        const std::optional<QDateTime> utc = again.query();
        QVERIFY(utc.has_value());
        // 12:34:56 was asked for, and the half second is the fraction the responder adds. The
        // client hands back a time years off unchanged; the comparison with other clocks is left
        // to TimeSource.
        QCOMPARE(*utc, QDateTime(QDate(2021, 3, 5), QTime(12, 34, 56, 500), Qt::UTC));
        QVERIFY(again.lastError().isEmpty());
    }

    void withoutTheDatabaseThePcClockAnswers()
    {
        // A data module that never reached its server.
        TDM_db_m offline(TestDatabase::account());
        // The folder in this path does not exist, so connecting fails. The unsynchronised
        // responder rules out NTP too, which leaves the PC's clock for both settings of the flag.
        offline.SQLC_DB.setDatabase(m_db->folder() + QStringLiteral("/missing/DATA.FDB"));
        TimeSource source(offline);
        Responder responder(Answer::Unsynchronised);
        source.setNtpPort(responder.port());
        const QDateTime before = DateTimes::nowLocal();
        QVERIFY(isNow(source.GET_SERVER_TIME(), before, DateTimes::nowLocal()));
        QVERIFY(isNow(source.GetSNTPTime(QStringLiteral("127.0.0.1")), before, DateTimes::nowLocal()));
        SettingsCopies settings;
        settings.NTPServerFlg = QStringLiteral("True");
        settings.NTPServer = QStringLiteral("127.0.0.1");
        QVERIFY(isNow(source.punchTime(settings), before, DateTimes::nowLocal()));
        settings.NTPServerFlg = QStringLiteral("False");
        QVERIFY(isNow(source.punchTime(settings), before, DateTimes::nowLocal()));
    }

    void punchTimeChoosesByTheFlag_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("ntpTime");
        QTest::newRow("True") << "True" << true;
        // Only the exact spelling True turns NTP on; case and a leading blank matter.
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
        Responder responder(Answer::Valid);
        TimeSource source(m_modules->DM_db_m);
        source.setNtpPort(responder.port());
        SettingsCopies settings;
        settings.NTPServerFlg = flag;
        // NTPTolerance stays at its default here, which must be wide enough for the responder's
        // three minutes.
        settings.NTPServer = QStringLiteral("127.0.0.1");
        const QDateTime before = DateTimes::nowLocal();
        const QDateTime time = source.punchTime(settings);
        QCOMPARE(TimeSource::usesNtp(settings), ntpTime);
        if (ntpTime)
            QVERIFY(isNtpTime(time, before, DateTimes::nowLocal()));
        else
            QVERIFY(isNow(time, before, DateTimes::nowLocal()));
        // With the flag off, no packet may leave at all.
        QCOMPARE(responder.requests().size(), ntpTime ? 1 : 0);
    }

    void answersFarFromBothClocksAreNotBelieved_data()
    {
        QTest::addColumn<QDateTime>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2035") << QDateTime(QDate(2035, 6, 15), QTime(1, 0), Qt::UTC) << "2035/06/15 10:00";
        QTest::newRow("2001") << QDateTime(QDate(2001, 1, 1), QTime(3, 0), Qt::UTC) << "2001/01/01 12:00";
        QTest::newRow("1995") << QDateTime(QDate(1995, 7, 1), QTime(0, 0), Qt::UTC) << "1995/07/01 09:00";
        // Past the 2036 wrap: the client must place the small seconds value in the later era to
        // show 2101.
        QTest::newRow("2101") << QDateTime(QDate(2101, 2, 1), QTime(0, 30), Qt::UTC) << "2101/02/01 09:30";
        // An invalid time tells the test to compute the answer when it runs. Its text cannot be
        // known beforehand, so none is given.
        QTest::newRow("11 minutes ahead") << QDateTime() << QString();
    }

    void answersFarFromBothClocksAreNotBelieved()
    {
        QFETCH(QDateTime, answer);
        QFETCH(QString, shown);
        const QDateTime elevenAhead = QDateTime::currentDateTimeUtc().addSecs(11 * 60);
        // Passing the invalid time on would make the responder answer three minutes ahead, which
        // the tolerance of ten accepts.
        Responder responder(Answer::Valid, answer.isValid() ? answer : elevenAhead);
        TimeSource source(m_modules->DM_db_m);
        source.setNtpPort(responder.port());
        SettingsCopies settings;
        settings.NTPServerFlg = QStringLiteral("True");
        settings.NTPServer = QStringLiteral("127.0.0.1");
        settings.NTPTolerance = 10;
        const QDateTime before = DateTimes::nowLocal();
        // The punch takes the database server's time, as when NTP does not answer.
        QVERIFY(isNow(source.punchTime(settings), before, DateTimes::nowLocal()));
        QCOMPARE(responder.requests().size(), 1);
        // The user is told which clock was wrong, once a run.
        const QString warning = source.ntpWarning();
        QVERIFY2(warning.startsWith(QStringLiteral("NTPサーバ（127.0.0.1）の時刻 ")), qPrintable(warning));
        if (!shown.isEmpty())
            QVERIFY2(warning.contains(shown), qPrintable(warning));
        QVERIFY(warning.contains(QStringLiteral("10分")));
        QString taken;
        // Reading ntpWarning() above did not use the warning up; taking it does. The next punch is
        // refused again, yet there is nothing more to take.
        QVERIFY(source.takeNtpWarning(taken));
        QCOMPARE(taken, warning);
        QVERIFY(isNow(source.punchTime(settings), before, DateTimes::nowLocal()));
        QVERIFY(!source.takeNtpWarning(taken));
    }

    void toleranceIsASetting_data()
    {
        QTest::addColumn<int>("aheadMinutes");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<bool>("believed");
        // The rows stay at least a minute from the limit, so the seconds a test takes cannot tip
        // the result.
        QTest::newRow("9 minutes, default 10") << 9 << 10 << true;
        QTest::newRow("20 minutes, default 10") << 20 << 10 << false;
        QTest::newRow("20 minutes, 30 allowed") << 20 << 30 << true;
        QTest::newRow("4 minutes, 3 allowed") << 4 << 3 << false;
    }

    void toleranceIsASetting()
    {
        QFETCH(int, aheadMinutes);
        QFETCH(int, tolerance);
        QFETCH(bool, believed);
        const QDateTime answer = QDateTime::currentDateTimeUtc().addSecs(aheadMinutes * 60);
        Responder responder(Answer::Valid, answer);
        TimeSource source(m_modules->DM_db_m);
        source.setNtpPort(responder.port());
        SettingsCopies settings;
        settings.NTPServerFlg = QStringLiteral("True");
        settings.NTPServer = QStringLiteral("127.0.0.1");
        settings.NTPTolerance = tolerance;
        const QDateTime before = DateTimes::nowLocal();
        const QDateTime time = source.punchTime(settings);
        const QDateTime after = DateTimes::nowLocal();
        // The answer was fixed before the first reading and loses its part of a second, so the
        // lower bound gives one second more. For nine minutes it is 539 seconds after that
        // reading, less the margin in isNow.
        if (believed)
            QVERIFY(isNow(time, before.addSecs(aheadMinutes * 60 - 1), after.addSecs(aheadMinutes * 60)));
        else
            QVERIFY(isNow(time, before, after));
        // A warning exists exactly when the answer was refused.
        QCOMPARE(source.ntpWarning().isEmpty(), believed);
    }
};

QTEST_MAIN(tst_TimeSource)
#include "tst_timesource.moc"
