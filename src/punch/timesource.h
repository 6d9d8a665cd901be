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
//
// An NTP answer far from both the database server's and the PC's clock is not believed: one
// server answering years off would otherwise put every punch into another month. The punch
// then takes the database server's time, and the first such answer of a run leaves a warning
// for the user (takeNtpWarning).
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
    // How far an NTP answer may be from both other clocks (the NTPTolerance setting).
    void setNtpTolerance(std::chrono::minutes tolerance) { m_tolerance = tolerance; }
    std::chrono::minutes ntpTolerance() const { return m_tolerance; }

    // The database server's time, or the PC's when the server cannot be asked.
    QDateTime GET_SERVER_TIME();
    // The NTP server's time as a local wall-clock value, or GET_SERVER_TIME() when the
    // query fails in any way.
    QDateTime GetSNTPTime(const QString &host);
    // GetSNTPTime(NTPServer) when NTPServerFlg is exactly "True", else GET_SERVER_TIME().
    QDateTime punchTime(const SettingsCopies &settings);

    static bool usesNtp(const SettingsCopies &settings);

    // Why the NTP server's time was not used, naming the three clocks; empty while every
    // answer was believed. Kept for the rest of the run.
    QString ntpWarning() const { return m_ntpWarning; }
    // The warning once a run: true, with the text, the first time it is asked after an
    // answer was not believed; false afterwards.
    bool takeNtpWarning(QString &text);

private:
    QString m_ntpWarning;
    bool m_ntpWarningTaken = false;
    std::chrono::minutes m_tolerance{10};
    TDM_db_m &m_database;
    quint16 m_port = SntpPacket::Port;
    std::chrono::milliseconds m_wait = SntpClient::DefaultWait;
};
