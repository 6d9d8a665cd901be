/*
 * Writes one card from two kinds of client and checks whom the history names for each change. A
 * plain connection inserts the card, the program's own data modules then update it, and the plain
 * connection reads the history back. Both work on a new database on the fixture's server over TCP,
 * which is what gives the plain client a network address to be known by.
 */
#include "cardhistoryquery.h"
#include "datamodules.h"
#include "datetimes.h"
#include "fbtestserver.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>
#include <QtTest>

// Who the correction history names when the database is on a server: ClockLog names its PC
// and program; any other client is known by its network address.
class tst_HistoryClients : public QObject
{
    Q_OBJECT

private:
    FbTestServer m_server = FbTestServer::fixture();

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        // A failure here keeps Qt Test from running the test functions, which would have no server
        // to connect to.
        QVERIFY2(m_server.isConfigured(), "run through ctest: the fbserver fixture starts the server");
    }

    void otherClientsLeaveTheirAddress()
    {
        const QString location = m_server.createAttendanceDatabase(QStringLiteral("HISTORY.FDB"));
        FbConnection other(QStringLiteral("OTHER"));
        other.setDatabase(location);
        other.setAccount(FbTestServer::account());
        other.connect();
        other.execute(
            QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (1, '0001', 'A')"));
        // The first history entry comes from this insert. The connection stays open, since it also
        // reads the history at the end.
        other.execute(QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME) "
                                     "VALUES (7, 1, :D, :I)"),
                      {{QStringLiteral("D"), QDate(2026, 12, 1)},
                       {QStringLiteral("I"), DateTimes::make(QDate(2026, 12, 1), QTime(9, 0))}});

        DataModules modules(FbTestServer::account());
        modules.DM_db_m.SQLC_DB.setDatabase(location);
        modules.DM_db_m.SQLC_DB.connect();
        // The second entry: the same card 7, changed through the connection that the program
        // itself uses.
        modules.DM_db_m.SQLC_DB.execute(
            QStringLiteral("UPDATE T_CLOCKLOG SET OUT_TIME = :O WHERE CARD_ID = 7"),
            {{QStringLiteral("O"), DateTimes::make(QDate(2026, 12, 1), QTime(18, 0))}});

        // Oldest first puts the insert at index 0 and the update at index 1, which the checks
        // below rely on.
        const QList<CardChange> changes =
            CardHistoryQuery::ofCard(other, 7, CardHistoryQuery::Order::OldestFirst);
        QCOMPARE(changes.size(), 2);
        // Firebird gives the address with the client's port.
        QVERIFY2(changes.at(0).pc.startsWith(QStringLiteral("127.0.0.1/")), qPrintable(changes.at(0).pc));
        // The expected text is host name, space and executable file name, so on a host pc1 a
        // program named tst gives "pc1 tst". Both are computed because they differ between
        // machines and builds.
        QCOMPARE(changes.at(1).pc, QSysInfo::machineHostName() + QLatin1Char(' ') +
                                       QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QCOMPARE(changes.at(1).user, QStringLiteral("SYSDBA"));
        modules.DM_db_m.SQLC_DB.disconnect();
        other.disconnect();
    }
};

// This main creates a QCoreApplication, which applicationFilePath() above needs.
QTEST_GUILESS_MAIN(tst_HistoryClients)
#include "tst_historyclients.moc"
