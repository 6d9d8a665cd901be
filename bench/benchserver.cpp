/*
 * Runs a Firebird server through a shell script and tells where it can be reached. start() runs
 * the script, then reads the folder and port from the state file it left; serverPath() and
 * location() build on the folder, so they need a start() that returned. The destructor runs the
 * script once more to stop the server.
 */
#include "benchserver.h"

#include <QFile>
#include <QProcess>

#include <stdexcept>

BenchServer::BenchServer(const QString &stateFile) : m_stateFile(stateFile) {}

BenchServer::~BenchServer()
{
    if (m_started) {
        QString ignored;
        script(QStringLiteral("stop"), ignored);
    }
}

bool BenchServer::script(const QString &command, QString &output) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral(CLOCKLOG_BENCH_FBSERVER_SCRIPT), command, m_stateFile});
    // False when the script has not ended after 60 seconds; a crash or a non-zero exit code counts
    // as failure too.
    const bool finished = process.waitForFinished(60000);
    output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void BenchServer::start()
{
    QString output;
    // Set before the script runs, so that the destructor also issues a stop after a start that
    // failed halfway.
    m_started = true;
    if (!script(QStringLiteral("start"), output))
        throw std::runtime_error(("the Firebird server did not start: " + output).toStdString());
    QFile state(m_stateFile);
    if (!state.open(QIODevice::ReadOnly))
        throw std::runtime_error("the Firebird server left no state file");
    // Lines of the form KEY='value' or KEY=value, as the script writes them.
    for (const QByteArray &line : state.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        QByteArray value = line.mid(equals + 1);
        // The size check spares a lone quote, which both starts and ends the value.
        if (value.startsWith('\'') && value.endsWith('\'') && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        if (key == "FB_DIR")
            m_folder = QString::fromLocal8Bit(value);
        else if (key == "FB_PORT")
            m_port = value.toInt();
    }
    // toInt() gives 0 for text that is no number, so an unreadable port ends here as well.
    if (m_folder.isEmpty() || m_port <= 0)
        throw std::runtime_error("the Firebird server's state file names no folder or port");
}

QString BenchServer::serverPath(const QString &fileName) const
{
    return m_folder + QStringLiteral("/db/") + fileName;
}

QString BenchServer::location(const QString &fileName, int throughPort) const
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(throughPort).arg(serverPath(fileName));
}
