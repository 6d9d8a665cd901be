#include "backuptesthelpers.h"
#include "fbtestserver.h"
#include "runnerservices.h"

#include "databasebackup.h"
#include "fbconnection.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "testenvironment.h"
#include "tf_restore.h"
#include "toolstandin.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Restores onto a database on a Firebird server, with the faults an office meets: a backup
// file that ends early, a gbak killed in the trial into the scratch database, a gbak killed in
// the replace of the live database, and then the put-back killed as well. Whatever happens, the
// live cards are there afterwards (or, in the last case, in a backup the user is told of) and
// the user is told that the restore failed.
class tst_ServerRestore : public QObject
{
    Q_OBJECT

    static constexpr int Cards = 20000;

    FbTestServer m_server = FbTestServer::fixture();
    QTemporaryDir m_files;
    QString m_seeded;  // backup of a database with every card
    QString m_changed; // backup of the same database after one employee's cards were deleted
    int m_round = 0;

    static QString gbak() { return QStandardPaths::findExecutable(QStringLiteral("gbak")); }

    QString serverFile(const QString &location) const
    {
        return location.mid(location.indexOf(QLatin1Char(':')) + 1);
    }

    // A new live database on the server holding every card.
    QString makeLive()
    {
        const QString location = m_server.location(QStringLiteral("live%1.fdb").arg(++m_round));
        QString output;
        if (!BackupTestHelpers::runTool(gbak(), {QStringLiteral("-c"), m_seeded, location}, &output))
            qWarning().noquote() << output;
        return location;
    }

    // Services whose attendance connection is the live database on the server.
    static void useLive(RunnerServices &services, const QString &location)
    {
        services.db().disconnect();
        services.db().setDatabase(location);
        services.db().connect();
    }

    // The restore's gbak is the stand-in: every run waits at its start, the runs named
    // (1-based) are killed there, the others go on as gbak. So the kill meets the run meant,
    // however fast gbak is on this machine.
    static void killRuns(RunnerServices &services, ToolStandIn &tool, const QList<int> &runs,
                         QList<qint64> &killed)
    {
        tool.holdAtStart();
        tool.continueAs(gbak());
        QVERIFY(tool.isValid());
        services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, tool.program());
        services.runner.onPoll = [&services, &tool, runs, &killed] {
            if (!tool.isHeld())
                return;
            if (runs.contains(int(services.runner.calls.size())) && !killed.contains(tool.heldPid())) {
                killed << tool.heldPid();
                ::kill(pid_t(killed.last()), SIGKILL);
            } else {
                tool.release();
            }
        };
    }

    QStringList safetyBackups() const
    {
        return QDir(DatabaseBackup::safetyBackupFolder()).entryList({QStringLiteral("*.gbk")}, QDir::Files);
    }

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QVERIFY2(m_server.isConfigured(), "run through ctest: the fbserver fixture starts the server");
        QVERIFY(m_files.isValid());
        const QString source = m_server.createAttendanceDatabase(QStringLiteral("source.fdb"));
        BackupTestHelpers::seed(source, Cards);
        m_seeded = m_files.filePath(QStringLiteral("seeded.GBK"));
        QString output;
        QVERIFY2(BackupTestHelpers::runTool(gbak(), {QStringLiteral("-b"), source, m_seeded}, &output),
                 qPrintable(output));
        FbConnection connection(QStringLiteral("SEED"));
        connection.setDatabase(source);
        connection.setAccount(FbTestServer::account());
        connection.connect();
        connection.execute(QStringLiteral("DELETE FROM T_CLOCKLOG WHERE SYAIN_ID = 2"));
        connection.disconnect();
        m_changed = m_files.filePath(QStringLiteral("changed.GBK"));
        QVERIFY2(BackupTestHelpers::runTool(gbak(), {QStringLiteral("-b"), source, m_changed}, &output),
                 qPrintable(output));
    }

    void truncatedBackupLeavesTheLiveCards()
    {
        const QString live = makeLive();
        const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(live);
        QCOMPARE(original.value(QStringLiteral("T_CLOCKLOG")).size(), Cards);
        QFile whole(m_changed);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QString truncated = m_files.filePath(QStringLiteral("truncated.GBK"));
        QFile cut(truncated);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(whole.readAll().left(whole.size() / 2));
        cut.close();

        RunnerServices services;
        useLive(services, live);
        services.script().answerFile(truncated);
        TF_restore dialog(services, services.mainWidget());
        QVERIFY(dialog.isReady());
        dialog.RESTORE_EXE();

        const QStringList texts = services.script().messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).startsWith(DatabaseBackup::RestoreFailed), qPrintable(texts.at(0)));
        QVERIFY2(texts.at(0).contains(QStringLiteral("Backup incomplete")), qPrintable(texts.at(0)));
        QVERIFY(texts.at(0).endsWith(DatabaseBackup::DataKept));
        QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Error);
        // Only the trial into the scratch database ran; the live one was never handed to gbak.
        QCOMPARE(services.runner.calls.size(), 1);
        QCOMPARE(services.runner.calls.at(0).arguments.last(), live + DatabaseBackup::ScratchSuffix);
        QCOMPARE(BackupTestHelpers::snapshot(live), original);
        QVERIFY(!QFileInfo::exists(serverFile(live) + DatabaseBackup::ScratchSuffix));
        QVERIFY(services.db().isConnected());
    }

    void killedTrialLeavesTheLiveCards()
    {
        const QString live = makeLive();
        const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(live);
        const QString scratchFile = serverFile(live) + DatabaseBackup::ScratchSuffix;

        RunnerServices services;
        useLive(services, live);
        services.script().answerFile(m_changed);
        QList<qint64> killed;
        // The trial into the scratch database.
        ToolStandIn tool;
        killRuns(services, tool, {1}, killed);
        TF_restore dialog(services, services.mainWidget());
        dialog.RESTORE_EXE();

        QCOMPARE(killed.size(), 1);
        const QStringList texts = services.script().messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).startsWith(DatabaseBackup::RestoreFailed), qPrintable(texts.at(0)));
        QVERIFY(texts.at(0).endsWith(DatabaseBackup::DataKept));
        QCOMPARE(services.runner.calls.size(), 1);
        QCOMPARE(BackupTestHelpers::snapshot(live), original);
        QVERIFY(!QFileInfo::exists(scratchFile));
    }

    void killedReplaceIsPutBack()
    {
        const QString live = makeLive();
        const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(live);
        const QStringList safetyBefore = safetyBackups();

        RunnerServices services;
        useLive(services, live);
        services.script().answerFile(m_changed);
        QList<qint64> killed;
        // The third run replaces the live database.
        ToolStandIn tool;
        killRuns(services, tool, {3}, killed);
        TF_restore dialog(services, services.mainWidget());
        dialog.RESTORE_EXE();

        QCOMPARE(killed.size(), 1);
        // Trial, safety backup, replace, put-back.
        QCOMPARE(services.runner.calls.size(), 4);
        QCOMPARE(
            services.runner.calls.at(1).arguments.mid(0, 4),
            QStringList({QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), live}));
        QCOMPARE(services.runner.calls.at(2).arguments.last(), live);
        const QStringList texts = services.script().messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).startsWith(DatabaseBackup::RestoreFailed), qPrintable(texts.at(0)));
        QVERIFY2(texts.at(0).endsWith(QStringLiteral("※復元前のデータに戻しました。")),
                 qPrintable(texts.at(0)));
        QCOMPARE(BackupTestHelpers::snapshot(live), original);
        QVERIFY(!QFileInfo::exists(serverFile(live) + DatabaseBackup::ScratchSuffix));
        // The safety backup stays in the user's data folder, for the user only.
        const QStringList safety = safetyBackups();
        QCOMPARE(safety.size(), safetyBefore.size() + 1);
        QCOMPARE(TestEnvironment::permissionBits(DatabaseBackup::safetyBackupFolder()), 0700);
        for (const QString &name : safety)
            QCOMPARE(TestEnvironment::permissionBits(DatabaseBackup::safetyBackupFolder() + QLatin1Char('/') +
                                                     name),
                     0600);
    }

    void failedPutBackNamesTheSafetyBackup()
    {
        const QString live = makeLive();
        const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(live);

        RunnerServices services;
        useLive(services, live);
        services.script().answerFile(m_changed);
        QList<qint64> killed;
        // The replace and the put-back.
        ToolStandIn tool;
        killRuns(services, tool, {3, 4}, killed);
        TF_restore dialog(services, services.mainWidget());
        dialog.RESTORE_EXE();

        QCOMPARE(killed.size(), 2);
        QCOMPARE(services.runner.calls.size(), 4);
        const QString safety = services.runner.calls.at(3).arguments.at(5);
        QVERIFY2(safety.startsWith(DatabaseBackup::safetyBackupFolder()), qPrintable(safety));
        QStringList texts = services.script().messageTexts();
        // Reconnecting to a database that the put-back left half made may fail as well.
        QVERIFY(!texts.isEmpty());
        const QString failure = texts.last();
        QVERIFY2(failure.startsWith(DatabaseBackup::RestoreFailed), qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("復元前のデータに戻すこともできませんでした。")),
                 qPrintable(failure));
        QVERIFY2(failure.endsWith(safety), qPrintable(failure));
        // Every card is in the backup the user was told of.
        const QString check = m_server.location(QStringLiteral("check%1.fdb").arg(m_round));
        QString output;
        QVERIFY2(BackupTestHelpers::runTool(gbak(), {QStringLiteral("-c"), safety, check}, &output),
                 qPrintable(output));
        QCOMPARE(BackupTestHelpers::snapshot(check), original);
    }

    void abandonedScratchIsReplaced()
    {
        const QString live = makeLive();
        const QString scratch = live + DatabaseBackup::ScratchSuffix;
        // What a killed restore left: a scratch database half filled.
        FbConnection::createDatabase(scratch, FbTestServer::account());
        QVERIFY(QFileInfo::exists(serverFile(scratch)));
        const QMap<QString, QStringList> changed = [&] {
            const QString copy = m_server.location(QStringLiteral("changed%1.fdb").arg(m_round));
            BackupTestHelpers::runTool(gbak(), {QStringLiteral("-c"), m_changed, copy});
            return BackupTestHelpers::snapshot(copy);
        }();

        RunnerServices services;
        useLive(services, live);
        services.script().answerFile(m_changed);
        TF_restore dialog(services, services.mainWidget());
        dialog.RESTORE_EXE();

        QCOMPARE(services.script().messageTexts(),
                 QStringList(QStringLiteral("データベースを復元しました。")));
        QCOMPARE(services.runner.calls.size(), 3);
        QCOMPARE(BackupTestHelpers::snapshot(live), changed);
        QVERIFY(!QFileInfo::exists(serverFile(scratch)));
        QVERIFY(services.db().isConnected());
        QCOMPARE(services.data().DM_db_lookup.kaisyaName(), QStringLiteral("株式会社クロック①"));
    }
};

QTEST_MAIN(tst_ServerRestore)
#include "tst_serverrestore.moc"
