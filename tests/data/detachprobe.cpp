// Opens the attendance database named on the command line with the embedded engine, leaves
// errno as a signal that cut a sleep or poll short leaves it (EINTR), closes the database and
// says "closed". The fault it looks for is a loop that never lets the process end, so it runs
// as a process of its own that the test can give up on.
#include "databaseaccount.h"
#include "fbconnection.h"
#include "firebirdroot.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    FirebirdRoot::useForThisProcess();
    FbConnection connection(QStringLiteral("PROBE"));
    connection.setDatabase(QString::fromLocal8Bit(argv[1]));
    connection.setAccount({QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    connection.connect();
    connection.query(QStringLiteral("SELECT COUNT(*) FROM T_KAISYA"));
    errno = EINTR;
    connection.disconnect();
    std::puts("closed");
    return 0;
}
