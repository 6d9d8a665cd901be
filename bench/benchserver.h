#pragma once

#include "databaseaccount.h"

#include <QString>

// A Firebird server of the bench's own on 127.0.0.1, started and stopped with the test
// suite's script (tests/scripts/fbserver.sh), so that the network figures measure a real
// server process and never touch one installed on the machine.
class BenchServer final
{
public:
    // The state file lies in a folder the bench owns.
    explicit BenchServer(const QString &stateFile);
    ~BenchServer();
    BenchServer(const BenchServer &) = delete;
    BenchServer &operator=(const BenchServer &) = delete;

    // Throws std::runtime_error with the script's output when the server does not start.
    void start();

    int port() const { return m_port; }
    // The server's own path of a database file in its folder.
    QString serverPath(const QString &fileName) const;
    // "127.0.0.1/port:path", through the given port (the server's own or a relay's).
    QString location(const QString &fileName, int throughPort) const;

    // The account the script gives the server's SYSDBA: the program's default.
    static DatabaseAccount account() { return {QStringLiteral("SYSDBA"), QStringLiteral("masterkey")}; }

private:
    bool script(const QString &command, QString &output) const;

    QString m_stateFile;
    QString m_folder;
    int m_port = 0;
    bool m_started = false;
};
