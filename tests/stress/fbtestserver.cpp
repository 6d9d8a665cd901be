/*
 * Controls a Firebird server through a shell script and prepares databases on it. The object holds
 * little more than the path of the state file: port, folder and process id are looked up there
 * when asked for, and location() builds on them, so the server must be started before a database
 * is created. The database helpers open short-lived connections of their own, while useDatabase()
 * moves the program's existing one. Destroying or copying the object does not touch the server
 * process; it runs until stop() or halt() is called.
 */
#include "fbtestserver.h"

#include "contractschema.h"
#include "datamodules.h"
#include "fbconnection.h"
#include "schema.h"
#include "testdatabase.h"
#include "testenvironment.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

FbTestServer::FbTestServer(const QString &stateFile) : m_stateFile(stateFile) {}

FbTestServer FbTestServer::fixture()
{
    return fixture("CLOCKLOG_FBSERVER_STATE");
}

FbTestServer FbTestServer::fixture(const char *variable)
{
    // An unset variable gives an empty path, which isConfigured() reports as false.
    return FbTestServer(qEnvironmentVariable(variable));
}

std::optional<FbTestServer> FbTestServer::startOwn(const QTemporaryDir &folder, QString *output)
{
    if (!folder.isValid()) {
        *output = folder.errorString();
        return std::nullopt;
    }
    // The state file lies in the caller's folder, so the folder must outlive the use of the
    // server: once it is removed, port() gives 0 and location() no longer names a database.
    FbTestServer server(folder.filePath(QStringLiteral("server.state")));
    const bool started = server.start();
    *output = server.lastOutput();
    if (!started)
        return std::nullopt;
    return server;
}

// The first argument is the script's command and the state file goes in right after it: {"start",
// "UTC"} runs fbserver.sh start STATEFILE UTC. The list must therefore not be empty.
bool FbTestServer::run(const QStringList &arguments)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/sh"),
                 QStringList{TestEnvironment::sourceDir() + QStringLiteral("/tests/scripts/fbserver.sh"),
                             arguments.first(), m_stateFile} +
                     arguments.mid(1));
    // A script that cannot be started or takes longer than 60 seconds counts as failed, as does
    // one that crashes or exits with a code other than 0.
    const bool finished = script.waitForFinished(60000);
    m_lastOutput = QString::fromLocal8Bit(script.readAll());
    return finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

bool FbTestServer::start()
{
    return run({QStringLiteral("start")});
}

bool FbTestServer::start(const QString &zone)
{
    return run({QStringLiteral("start"), zone});
}

bool FbTestServer::halt()
{
    return run({QStringLiteral("halt")});
}

bool FbTestServer::resume()
{
    return run({QStringLiteral("resume")});
}

bool FbTestServer::stop()
{
    return run({QStringLiteral("stop")});
}

QString FbTestServer::value(const QString &key) const
{
    QFile file(m_stateFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Takes the value with or without single quotes: FB_PORT=3051 and FB_PORT='3051' both give
    // 3051. The key goes into the pattern as it is, so it must not hold characters special to
    // regular expressions. The first matching line wins; a missing file or key gives an empty
    // string, which port() and pid() turn into 0.
    const QRegularExpression line(QStringLiteral("^%1='?([^']*)'?$").arg(key));
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromLocal8Bit(raw).trimmed());
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

int FbTestServer::port() const
{
    return value(QStringLiteral("FB_PORT")).toInt();
}

QString FbTestServer::folder() const
{
    return value(QStringLiteral("FB_DIR"));
}

qint64 FbTestServer::pid() const
{
    return value(QStringLiteral("FB_PID")).toLongLong();
}

QString FbTestServer::location(const QString &fileName) const
{
    // The runs on another installation's database share the fixture's server with the runs on
    // the program's own, at the same time: their files must not meet.
    const QString name = TestDatabase::defaultOrigin() == TestDatabase::Origin::OtherInstallation
                             ? QStringLiteral("otherdb-") + fileName
                             : fileName;
    return QStringLiteral("127.0.0.1/%1:%2/db/%3").arg(port()).arg(folder(), name);
}

QString FbTestServer::createAttendanceDatabase(const QString &fileName) const
{
    if (TestDatabase::defaultOrigin() == TestDatabase::Origin::OtherInstallation) {
        const QString where = location(fileName);
        // The other installation's tables come first and ClockLog's own objects are added to them,
        // instead of running the program's data definition.
        ContractSchema::create(where, account(), ContractSchema::Version::Current);
        ContractSchema::addClockLogObjects(where, account());
        return where;
    }
    return createDatabase(fileName, Schema::attendanceStatements());
}

QString FbTestServer::createPostalDatabase(const QString &fileName) const
{
    // Uses the program's statements whatever the origin; just the file name still changes with it,
    // through location().
    return createDatabase(fileName, Schema::postalStatements());
}

QString FbTestServer::createDatabase(const QString &fileName, const QStringList &statements) const
{
    const QString where = location(fileName);
    FbConnection::createDatabase(where, account());
    FbConnection connection(QStringLiteral("SCHEMA"));
    connection.setDatabase(where);
    connection.setAccount(account());
    connection.connect();
    // The statements run in list order on one connection, so a later one can build on what an
    // earlier one made. An exception ends the loop and leaves the database file with the part done
    // so far.
    for (const QString &statement : statements)
        connection.execute(statement);
    connection.disconnect();
    return where;
}

void FbTestServer::addEmployee(const QString &location, int id, const QString &code, const QString &name)
{
    FbConnection connection(QStringLiteral("SEED"));
    connection.setDatabase(location);
    connection.setAccount(account());
    connection.connect();
    connection.execute(
        QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (:ID, :CD, :NAME)"),
        {{QStringLiteral("ID"), id}, {QStringLiteral("CD"), code}, {QStringLiteral("NAME"), name}});
}

void FbTestServer::useDatabase(DataModules &data, const QString &location)
{
    FbConnection &db = data.DM_db_m.SQLC_DB;
    // The old connection is closed before the location changes, and the caches are read last, when
    // the new database can answer.
    db.disconnect();
    db.setDatabase(location);
    db.connect();
    data.DM_db_lookup.Master_Open();
}
