#pragma once

#include "sntppacket.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// One SNTP time query in client mode over UDP: the name is resolved, one request is sent
// and the first answer from the server is read, all within one bounded wait. The caller's
// thread keeps processing events meanwhile (user input excepted), so nothing can hang a
// punch for longer than the wait.
class SntpClient final
{
public:
    static constexpr std::chrono::milliseconds DefaultWait{1500};

    explicit SntpClient(const QString &host, quint16 port = SntpPacket::Port,
                        std::chrono::milliseconds wait = DefaultWait);
    Q_DISABLE_COPY_MOVE(SntpClient)

    // The server's transmit time in UTC. Nothing when the name cannot be resolved, the
    // request cannot be sent, no answer arrives within the wait, or the answer is not a
    // valid time (SntpPacket::parseReply).
    std::optional<QDateTime> query();
    // Why the last query gave nothing, for a developer's eyes only.
    QString lastError() const { return m_error; }

private:
    std::optional<QDateTime> fail(const QString &why);

    QString m_host;
    quint16 m_port;
    std::chrono::milliseconds m_wait;
    QString m_error;
};
