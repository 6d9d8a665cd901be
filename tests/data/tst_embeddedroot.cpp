/*
 * Checks that an embedded Firebird engine, started from a prepared root directory, can work on a
 * database file at the same time as a separate Firebird tool. The environment is set up once
 * before the tests, since the first of them reads the root from a variable. The second holds the
 * program's modules attached while gbak backs up the same file, then restores the copy under
 * another name and reads the row back through a new connection.
 */
#include "firebirdroot.h"
#include "testdatabase.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// The embedded engine must share database files with Firebird's own tools.
class tst_EmbeddedRoot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void rootSelectsSuperClassic()
    {
        const QString root = qEnvironmentVariable("FIREBIRD");
        QVERIFY(!root.isEmpty());
        QFile config(root + QStringLiteral("/firebird.conf"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(config.readAll().contains("ServerMode = SuperClassic"));
        // The character set library is a copy, not a link.
        QVERIFY(!QFileInfo(root + QStringLiteral("/intl/libfbintl.so")).isSymLink());
        QVERIFY(QFileInfo(root + QStringLiteral("/plugins")).isSymLink());
        // Preparing again is harmless.
        QVERIFY(FirebirdRoot::prepare(root));
    }

    void gbakBacksUpBesideAnOpenAttachment()
    {
        const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
        if (gbak.isEmpty())
            QSKIP("gbak is not installed");
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto modules = db.open();
        QVERIFY(modules->DM_db_m.SQLC_DB.isConnected());

        const QString backup = db.folder() + QStringLiteral("/copy.gbk");
        QProcess tool;
        // gbak takes its login from ISC_USER and ISC_PASSWORD, so the command line carries just a
        // switch and two file names.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), TestDatabase::account().user);
        env.insert(QStringLiteral("ISC_PASSWORD"), TestDatabase::account().password);
        tool.setProcessEnvironment(env);
        tool.start(gbak, {QStringLiteral("-b"), db.attendancePath(), backup});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QVERIFY(QFileInfo(backup).size() > 0);

        // Restored elsewhere, the copy holds the row.
        const QString restored = db.folder() + QStringLiteral("/restored.fdb");
        // The same QProcess runs again with the environment set above, so the login holds for the
        // restore too. The target is a new name because -c creates a database and does not replace
        // one.
        tool.start(gbak, {QStringLiteral("-c"), backup, restored});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        FbConnection copy(QStringLiteral("COPY"));
        copy.setDatabase(restored);
        copy.setAccount(TestDatabase::account());
        copy.connect();
        QCOMPARE(copy.query(QStringLiteral("SELECT SYAIN_NAME FROM T_SYAIN")).firstValue(QStringLiteral("SYAIN_NAME")).toString(),
                 QStringLiteral("山田"));
        // Still usable from the program's own attachment.
        QCOMPARE(modules->DM_db_m.STR_GET_SYAIN_ID().value(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_EmbeddedRoot)
#include "tst_embeddedroot.moc"
