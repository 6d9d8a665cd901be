#pragma once

#include "databaseaccount.h"

#include <QString>

#include <optional>

class DataModules;
class QTemporaryDir;

// A Firebird server on 127.0.0.1 run by tests/scripts/fbserver.sh. The ctest fixture starts
// one for the whole stress label; a test that takes its server down starts one of its own so
// that the other tests never see the outage.
class FbTestServer final
{
public:
    // The server named by the state file.
    explicit FbTestServer(const QString &stateFile);
    // The fixture's server (CLOCKLOG_FBSERVER_STATE); empty state file when not set.
    static FbTestServer fixture();
    // The server of another fixture, named by its variable (the one in another time zone:
    // CLOCKLOG_FBSERVER_UTC_STATE).
    static FbTestServer fixture(const char *variable);
    // A new server of a test's own, its state kept in the folder; nothing (and the script's
    // output in *output) when it does not start.
    static std::optional<FbTestServer> startOwn(const QTemporaryDir &folder, QString *output);

    QString stateFile() const { return m_stateFile; }
    bool isConfigured() const { return !m_stateFile.isEmpty(); }

    // Run the script; false with its output in lastOutput() when it fails. start() makes a
    // new server, resume() starts a halted one again with its port and databases.
    bool start();
    // A new server whose clock runs in that time zone ("UTC").
    bool start(const QString &zone);
    bool halt();
    bool resume();
    bool stop();
    QString lastOutput() const { return m_lastOutput; }

    // Port and folder as the state file gives them; re-read on every call because the
    // script rewrites it.
    int port() const;
    QString folder() const;
    // The server's process, while it runs.
    qint64 pid() const;
    // "127.0.0.1/port:folder/db/fileName", the form the program's settings produce.
    QString location(const QString &fileName) const;

    // Makes an empty attendance database on the server with the program's data definition
    // (or, under CLOCKLOG_TEST_DATABASE=other-installation, as another installation made it)
    // and returns its location. Throws FbError or ClockLogError.
    QString createAttendanceDatabase(const QString &fileName) const;
    // The same for a postal-code database.
    QString createPostalDatabase(const QString &fileName) const;
    // Adds an employee through a connection of its own. Throws FbError.
    static void addEmployee(const QString &location, int id, const QString &code, const QString &name);
    // Points the program's attendance connection at the location and reads the caches again,
    // as a program configured for that server has them after start-up. Throws FbError.
    static void useDatabase(DataModules &data, const QString &location);

    // The account of the server's SYSDBA; the default account the program writes.
    static DatabaseAccount account() { return {QStringLiteral("SYSDBA"), QStringLiteral("masterkey")}; }

private:
    bool run(const QStringList &arguments);
    QString createDatabase(const QString &fileName, const QStringList &statements) const;
    QString value(const QString &key) const;

    QString m_stateFile;
    QString m_lastOutput;
};
