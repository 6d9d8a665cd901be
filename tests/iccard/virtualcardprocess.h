#pragma once

#include <QProcess>
#include <QString>
#include <QtTest>

// The tests' virtual card (tests/iccard/virtualcard.cpp) as a process: insert() lays a card
// with the identifier on the virtual reader of the pcscd that withpcscd.sh started, remove()
// takes it away. Each returns once the card program has done it.
class VirtualCardProcess final
{
public:
    VirtualCardProcess()
    {
        m_process.start(QStringLiteral(CLOCKLOG_VIRTUAL_CARD), {qEnvironmentVariable("CLOCKLOG_VPCD_PORT")});
        m_process.waitForStarted(10000);
    }
    ~VirtualCardProcess()
    {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    Q_DISABLE_COPY_MOVE(VirtualCardProcess)

    static bool available() { return !qEnvironmentVariable("CLOCKLOG_VPCD_PORT").isEmpty(); }

    bool insert(const QString &id) { return command("insert " + id.toLatin1()); }
    bool remove() { return command("remove"); }

    // The test's pcscd stopped and started again: the reader unplugged and back.
    static bool stopDaemon() { return daemon(QStringLiteral("stop")); }
    static bool startDaemon() { return daemon(QStringLiteral("start")); }

private:
    bool command(const QByteArray &line)
    {
        m_process.write(line + '\n');
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return false;
        }
        return m_process.readLine().trimmed() == "ok";
    }

    static bool daemon(const QString &what)
    {
        return QProcess::execute(QStringLiteral("sh"), {qEnvironmentVariable("CLOCKLOG_PCSCD"), what}) == 0;
    }

    QProcess m_process;
};
