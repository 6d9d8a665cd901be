/*
 * Chooses the clock a punch is stamped with. punchTime() asks the database server directly or,
 * with NTP switched on, goes through GetSNTPTime(), which compares the answer with two other
 * clocks and returns the database server's time when it matches neither. A rejected answer leaves
 * its text in m_ntpWarning, which takeNtpWarning() hands out once.
 */
#include "timesource.h"

#include "datetimes.h"
#include "settingscopies.h"
#include "tdm_db_m.h"

#include <cstdlib>

namespace {

QString clockText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

} // namespace

TimeSource::TimeSource(TDM_db_m &database) : m_database(database) {}

QDateTime TimeSource::GET_SERVER_TIME()
{
    return m_database.GET_SERVER_TIME();
}

QDateTime TimeSource::GetSNTPTime(const QString &host)
{
    SntpClient client(host, m_port, m_wait);
    const std::optional<QDateTime> utc = client.query();
    const QDateTime server = GET_SERVER_TIME();
    if (!utc)
        return server;
    const QDateTime ntp = SntpPacket::toLocalWallClock(*utc);
    // The database server's clock, else the PC's (GET_SERVER_TIME falls back to it), and the
    // PC's own: an answer near either is believed, so that one wrong clock among the other
    // two never overrules the NTP server.
    const QDateTime pc = DateTimes::nowLocal();
    // With the default of 10 minutes the limit is 600 seconds: a difference of 600 in either
    // direction is accepted, 601 is not.
    const qint64 limit = qint64(std::chrono::duration_cast<std::chrono::seconds>(m_tolerance).count());
    const auto near = [&ntp, limit](const QDateTime &other) {
        return std::llabs(ntp.secsTo(other)) <= limit;
    };
    if (near(server) || near(pc))
        return ntp;
    if (m_ntpWarning.isEmpty())
        m_ntpWarning = QStringLiteral("NTPサーバ（%1）の時刻 %2 は、データベースサーバの時刻 %3 とも"
                                      "このPCの時刻 %4 とも%5分より離れているため使いません。\r\n"
                                      "打刻にはデータベースサーバの時刻を使います。"
                                      "NTPサーバの設定（環境設定）を確認してください。")
                           .arg(host, clockText(ntp), clockText(server), clockText(pc))
                           .arg(m_tolerance.count());
    return server;
}

QDateTime TimeSource::punchTime(const SettingsCopies &settings)
{
    if (usesNtp(settings)) {
        // Zero or a negative setting keeps the tolerance already in force.
        if (settings.NTPTolerance > 0)
            m_tolerance = std::chrono::minutes(settings.NTPTolerance);
        return GetSNTPTime(settings.NTPServer);
    }
    return GET_SERVER_TIME();
}

bool TimeSource::takeNtpWarning(QString &text)
{
    if (m_ntpWarning.isEmpty() || m_ntpWarningTaken)
        return false;
    // Only the flag changes; the text stays for ntpWarning().
    m_ntpWarningTaken = true;
    text = m_ntpWarning;
    return true;
}

bool TimeSource::usesNtp(const SettingsCopies &settings)
{
    return SettingsCopies::isSet(settings.NTPServerFlg);
}
