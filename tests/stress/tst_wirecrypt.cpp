/*
 * Checks how connections treat a Firebird server that encrypts its wire and one that does not,
 * both inside this process and through the command-line tool. A static switch on FbConnection
 * decides whether a clear connection is accepted; plainDatabase() turns it on just long enough to
 * create a database, and cleanup() turns it off after each test function so that the next one does
 * not inherit it. The in-process tests then ask the server itself what the attachment uses. The
 * tool is a separate process that the switch cannot reach, so it gets its permission from a
 * settings file in a temporary home.
 */
#include "fbconnection.h"
#include "fberror.h"
#include "fbtestserver.h"
#include "testdatabase.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr qintptr WireCryptIncompatible = 335545064; // isc_wirecrypt_incompatible
// The refusal has to contain this text both in the library's error and in the tool's standard
// error, so a change of the wording there must be made here too.
const QString SettingName = QStringLiteral("暗号化しない通信を許可する");

// What the server says about this attachment's wire: "TRUE", "FALSE", or empty.
QString wireEncrypted(FbConnection &connection)
{
    return connection
        .query(QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') AS E FROM RDB$DATABASE"))
        .firstValue(QStringLiteral("E"))
        .toString();
}

// A database on the server that will not encrypt, made as an administrator who allowed it.
QString plainDatabase(const FbTestServer &server, const QString &name)
{
    FbConnection::setPlainWireAllowed(true);
    const QString location = server.createAttendanceDatabase(name);
    FbConnection::setPlainWireAllowed(false);
    return location;
}

} // namespace

// Remote attachments require wire encryption: a server that will not encrypt is refused with
// a message naming the setting that lets an older server in, and is used only with it.
class tst_WireCrypt : public QObject
{
    Q_OBJECT

private:
    FbTestServer m_encrypting = FbTestServer::fixture();
    FbTestServer m_plain = FbTestServer::fixture("CLOCKLOG_FBSERVER_PLAIN_STATE");

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        // A failure in initTestCase() makes Qt Test skip the test functions, so none of them runs
        // without its server.
        QVERIFY2(m_encrypting.isConfigured() && m_plain.isConfigured(),
                 "run through ctest: the fbserver and fbserver_plain fixtures start the servers");
    }

    void cleanup() { FbConnection::setPlainWireAllowed(false); }

    void serverThatWillNotEncryptIsRefused()
    {
        const QString location = plainDatabase(m_plain, QStringLiteral("PLAIN.FDB"));
        FbConnection connection(QStringLiteral("PLAIN"));
        connection.setDatabase(location);
        connection.setAccount(FbTestServer::account());
        // Guards the premise: with the switch still on after plainDatabase(), the refusal below
        // would prove nothing.
        QVERIFY(!FbConnection::plainWireAllowed());
        try {
            connection.connect();
            QFAIL("connected in clear to a server that does not encrypt");
        } catch (const FbError &error) {
            // The code shows that wire encryption caused the refusal and not, say, a wrong
            // account; the text shows that the user learns which setting to change.
            QVERIFY2(error.hasCode(WireCryptIncompatible), qPrintable(error.message()));
            QVERIFY2(error.message().contains(SettingName), qPrintable(error.message()));
        }
        QVERIFY(!connection.isConnected());

        // The administrator allows the older server: it is used, in clear, as it must be.
        FbConnection::setPlainWireAllowed(true);
        connection.connect();
        QCOMPARE(wireEncrypted(connection), QStringLiteral("FALSE"));
        connection.disconnect();
    }

    void encryptingServerIsUsedEncrypted()
    {
        const QString location = m_encrypting.createAttendanceDatabase(QStringLiteral("CRYPT.FDB"));
        FbConnection connection(QStringLiteral("CRYPT"));
        connection.setDatabase(location);
        connection.setAccount(FbTestServer::account());
        connection.connect();
        QCOMPARE(wireEncrypted(connection), QStringLiteral("TRUE"));
        connection.disconnect();
    }

    void commandLineToolSaysWhichSetting_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("required") << false;
        QTest::newRow("SV_ALLOW_PLAIN=True") << true;
    }

    void commandLineToolSaysWhichSetting()
    {
        QFETCH(bool, allowed);
        // Each row gets a file of its own, CTLA.FDB when allowed and CTLR.FDB when refused, so the
        // second row does not meet the first one's database.
        const QString location = plainDatabase(
            m_plain, QStringLiteral("CTL%1.FDB").arg(allowed ? QStringLiteral("A") : QStringLiteral("R")));
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config/QUILLMARK")));
        if (allowed) {
            // The block's end destroys the QFile, which flushes and closes it before the tool
            // starts and reads the setting.
            QFile settings(home.filePath(QStringLiteral(".config/QUILLMARK/CLOCKLOG.conf")));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write("[Path]\nSV_ALLOW_PLAIN=True\n");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        QProcess ctl;
        ctl.setProcessEnvironment(environment);
        ctl.start(QStringLiteral(CLOCKLOG_CTL),
                  {QStringLiteral("--db"), location, QStringLiteral("employees")});
        QVERIFY(ctl.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(ctl.readAllStandardError());
        if (allowed) {
            QCOMPARE(ctl.exitCode(), 0);
        } else {
            QVERIFY(ctl.exitCode() != 0);
            QVERIFY2(err.contains(SettingName), qPrintable(err));
        }
    }
};

QTEST_GUILESS_MAIN(tst_WireCrypt)
#include "tst_wirecrypt.moc"
