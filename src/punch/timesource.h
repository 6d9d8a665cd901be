#pragma once

#include "sntpclient.h"
#include "sntppacket.h"

#include <QDateTime>
#include <QString>

#include <chrono>

class TDM_db_m;
struct SettingsCopies;

// Where punch times come from: an NTP server when the settings say so, else the database
// server, else the PC's clock. Every failure falls silently to the next clock, so a punch
// always gets a time, and promptly. Needs no window, only the main data module.
class TimeSource final
{
public:
    explicit TimeSource(TDM_db_m &database);
    Q_DISABLE_COPY_MOVE(TimeSource)

    // Another port than 123, for a test's own responder.
    void setNtpPort(quint16 port) { m_port = port; }
    quint16 ntpPort() const { return m_port; }
    void setNtpWait(std::chrono::milliseconds wait) { m_wait = wait; }
    std::chrono::milliseconds ntpWait() const { return m_wait; }

    // The database server's time, or the PC's when the server cannot be asked.
    QDateTime GET_SERVER_TIME();
    // The NTP server's time as a local wall-clock value, or GET_SERVER_TIME() when the
    // query fails in any way.
    QDateTime GetSNTPTime(const QString &host);
    // GetSNTPTime(NTPServer) when NTPServerFlg is exactly "True", else GET_SERVER_TIME().
    QDateTime punchTime(const SettingsCopies &settings);

    static bool usesNtp(const SettingsCopies &settings);

private:
    TDM_db_m &m_database;
    quint16 m_port = SntpPacket::Port;
    std::chrono::milliseconds m_wait = SntpClient::DefaultWait;
};
