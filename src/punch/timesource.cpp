/*
 * Gets a punch time from the clock the settings choose, with the database module as the common
 * fallback.
 */
#include "timesource.h"

#include "settingscopies.h"
#include "tdm_db_m.h"

TimeSource::TimeSource(TDM_db_m &database) : m_database(database) {}

QDateTime TimeSource::GET_SERVER_TIME()
{
    return m_database.GET_SERVER_TIME();
}

QDateTime TimeSource::GetSNTPTime(const QString &host)
{
    // Built anew for each query, so a port or wait set in between applies to the next one.
    SntpClient client(host, m_port, m_wait);
    if (const std::optional<QDateTime> utc = client.query())
        return SntpPacket::toLocalWallClock(*utc);
    return GET_SERVER_TIME();
}

QDateTime TimeSource::punchTime(const SettingsCopies &settings)
{
    if (usesNtp(settings))
        return GetSNTPTime(settings.NTPServer);
    return GET_SERVER_TIME();
}

bool TimeSource::usesNtp(const SettingsCopies &settings)
{
    return SettingsCopies::isSet(settings.NTPServerFlg);
}
