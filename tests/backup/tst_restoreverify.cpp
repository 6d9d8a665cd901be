/*
 * Plants foreign triggers, procedures, packages and rights in databases and checks how they are
 * reported and how a restore reacts. The catalogue comparison is called directly on the damaged
 * databases; for the restore tests they are first backed up with gbak and then fed to the restore
 * dialog with scripted answers or to clocklogctl. Scripted answers have to be queued before the
 * dialog runs, and the data is recorded before it too, so that a refusal can be proved by
 * comparing before and after. The expected texts are compared with the Japanese messages the user
 * reads.
 */
#include "backuptesthelpers.h"
#include "cardhistoryschema.h"
#include "ctlrun.h"
#include "fbtestserver.h"
#include "runnerservices.h"

#include "clocklogctl.h"
#include "databasebackup.h"
#include "expectedmetadata.h"
#include "metadatacheck.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "tf_restore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// A backup made from a database someone changed behind the program's back: triggers that
// rewrite punches or erase the history, the history trigger switched off, procedures,
// functions, packages and rights the program does not know. The restore compares the restored
// copy with what this version expects before it replaces anything, refuses by default, lists
// what differs and restores only when the administrator accepts that list.
namespace {

const QString kDone = QStringLiteral("データベースを復元しました。");

// The path is searched at each call, and the result is an empty string when the tool is not
// installed.
QString gbak()
{
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}

// Debian and its relatives install Firebird's isql as isql-fb, because unixODBC has a tool called
// isql too; a plain isql on the path is therefore not looked for.
QString isql()
{
    return QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
}

// Runs the test's own DDL through isql, as whoever planted it would.
void plant(const QString &location, const QString &ddl)
{
    // The folder and the script in it are deleted when this function returns, so isql has to be
    // finished by then.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("plant.sql"));
    QFile file(script);
    // QVERIFY returns from this function only. A failure here marks the running test as failed,
    // but the caller goes on with its next statement.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Trigger bodies contain semicolons, so the terminator is changed to ^ around the statement.
    // "DROP TRIGGER X" is written as "DROP TRIGGER X^" between the two SET TERM lines. The DDL
    // itself therefore must not contain a ^.
    file.write(("SET TERM ^ ;\n" + ddl + "^\nSET TERM ; ^\nCOMMIT;\n").toUtf8());
    // Closing flushes the buffered text; isql opens the file by name and would otherwise find it
    // empty or cut short.
    file.close();
    QString output;
    // The character set given to isql matches the toUtf8 above, so Japanese text in the DDL
    // arrives unchanged.
    QVERIFY2(BackupTestHelpers::runTool(isql(),
                                        {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                         QStringLiteral("-i"), script, location},
                                        &output),
             qPrintable(output));
}

// The three changes of the planted backup: an hour added to employee 1's leaving time, the
// employee's history erased at every connection, the history trigger switched off.
const QString kBeforeUpdate =
    QStringLiteral("CREATE TRIGGER TR_PLANTED_OUT FOR T_CLOCKLOG ACTIVE BEFORE UPDATE POSITION 5 AS BEGIN "
                   "IF (NEW.SYAIN_ID = 1 AND NEW.OUT_TIME IS NOT NULL) THEN "
                   "NEW.OUT_TIME = DATEADD(1 HOUR TO NEW.OUT_TIME); END");
// The next call of plant already fires this trigger, because isql attaches to the database like
// every other client.
const QString kOnConnect = QStringLiteral("CREATE TRIGGER TR_PLANTED_CONNECT ACTIVE ON CONNECT POSITION 0 AS "
                                          "BEGIN DELETE FROM T_CLOCKLOG_RIREKI WHERE SYAIN_ID = 1; END");
// The trigger keeps its name and its text; only its active flag changes, which a comparison of
// sources alone would not notice.
const QString kInactive = QStringLiteral("ALTER TRIGGER TR_CLOCKLOG_RIREKI INACTIVE");

// A failing gbak only prints its output as a warning, and the path is returned all the same; the
// restore that uses the file then fails. QVERIFY cannot be used here because it expands to a
// return without a value.
QString backupOf(const QString &location, const QString &file)
{
    QString output;
    if (!BackupTestHelpers::runTool(gbak(), {QStringLiteral("-b"), location, file}, &output))
        qWarning().noquote() << output;
    return file;
}

} // namespace

class tst_RestoreVerify : public QObject
{
    Q_OBJECT

    // A database of this program's definition with the DDL applied, backed up.
    QString plantedBackup(const QString &ddl, const QString &name)
    {
        // The source database lives only as long as this call. What the tests keep of it is the
        // backup file in m_files.
        TestDatabase source;
        BackupTestHelpers::seed(source.attendancePath(), 20);
        // The ^ that plant uses as terminator also separates the statements here, so "A^B^C"
        // becomes three isql runs in that order, each with its own attachment and commit.
        const QStringList statements = ddl.split(QStringLiteral("^"), Qt::SkipEmptyParts);
        for (const QString &statement : statements)
            plant(source.attendancePath(), statement.trimmed());
        // Every caller passes a file name of its own, which keeps the backups apart in the folder
        // they share.
        return backupOf(source.attendancePath(), m_files.filePath(name));
    }

    // Removed with the test object, so a backup made in one test function stays readable until the
    // whole run ends.
    QTemporaryDir m_files;

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        // When initTestCase fails, Qt Test runs none of the test functions, so a missing folder is
        // reported once here and not as a failed backup in each of them.
        QVERIFY(m_files.isValid());
    }

    void ownDefinitionHasNoDifferences()
    {
        // The counterpart of the planted cases: a comparison that reported too much would make
        // every ordinary restore ask the administrator, so three legitimate states must give an
        // empty list.
        TestDatabase database;
        QCOMPARE(MetadataCheck::differences(database.attendancePath(), TestDatabase::account()),
                 QStringList());
        // A first-version database (no history: the upgrade adds it) is no stranger either.
        const QString old = m_files.filePath(QStringLiteral("old.fdb"));
        BackupTestHelpers::createFirstVersionDatabase(old);
        QCOMPARE(MetadataCheck::differences(old, TestDatabase::account()), QStringList());
        // Nor is one whose history the version before kind and reason made.
        TestDatabase previous;
        // The current definition is taken back step by step. Firebird refuses to drop a column
        // that a trigger still uses, so each trigger is dropped before the columns.
        plant(previous.attendancePath(), QStringLiteral("DROP TRIGGER TR_SHIME_RIREKI"));
        plant(previous.attendancePath(),
              QStringLiteral("ALTER TABLE T_CLOCKLOG_RIREKI DROP SHIME_NENGETSU, DROP SHIME_LAST_DATE"));
        plant(previous.attendancePath(), QStringLiteral("DROP TRIGGER TR_CLOCKLOG_RIREKI"));
        plant(previous.attendancePath(),
              QStringLiteral("ALTER TABLE T_CLOCKLOG_RIREKI DROP HENKOU_SYUBETSU, DROP HENKOU_RIYUU"));
        // The older trigger can be made only after the current one is gone, as both are checked
        // under the same known name. It differs from today's text and still must not be reported
        // as rewritten.
        plant(previous.attendancePath(), CardHistorySchema::previousTriggerStatements().first());
        QCOMPARE(MetadataCheck::differences(previous.attendancePath(), TestDatabase::account()),
                 QStringList());
    }

    void whatDiffersIsListed_data()
    {
        // The ddl column holds statements separated by ^, and listed holds the complete expected
        // result in its exact order. An empty list means that the change is tolerated.
        QTest::addColumn<QString>("ddl");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("extra BEFORE UPDATE trigger")
            << kBeforeUpdate
            << QStringList{QStringLiteral("不明なトリガー: TR_PLANTED_OUT（T_CLOCKLOG の BEFORE UPDATE）")};
        // A database trigger belongs to no table, so the text in brackets names the database where
        // the row above names T_CLOCKLOG.
        QTest::newRow("ON CONNECT trigger")
            << kOnConnect
            << QStringList{QStringLiteral("不明なトリガー: TR_PLANTED_CONNECT（データベースの ON CONNECT）")};
        QTest::newRow("ON TRANSACTION COMMIT trigger")
            << QStringLiteral("CREATE TRIGGER TR_PLANTED_COMMIT ACTIVE ON TRANSACTION COMMIT AS BEGIN END")
            << QStringList{QStringLiteral(
                   "不明なトリガー: TR_PLANTED_COMMIT（データベースの ON TRANSACTION COMMIT）")};
        QTest::newRow("DDL trigger")
            << QStringLiteral("CREATE TRIGGER TR_PLANTED_DDL ACTIVE BEFORE ANY DDL STATEMENT AS BEGIN END")
            << QStringList{QStringLiteral("不明なトリガー: TR_PLANTED_DDL（DDL トリガー）")};
        // The trigger is one the program knows, so it is reported as switched off and not as
        // unknown.
        QTest::newRow("history trigger inactive")
            << kInactive
            << QStringList{QStringLiteral("トリガー TR_CLOCKLOG_RIREKI が無効（INACTIVE）になっています")};
        // The altered trigger stays active on the same table with an empty body. Only the
        // comparison of its content can find that it no longer records anything.
        QTest::newRow("history trigger rewritten")
            << QStringLiteral("ALTER TRIGGER TR_CLOCKLOG_RIREKI AS BEGIN END")
            << QStringList{
                   QStringLiteral("トリガー TR_CLOCKLOG_RIREKI の内容がこのバージョンのものと違います")};
        // The message depends on the table being there. A first-version database has neither table
        // nor trigger and gives no difference, while a table without its trigger does.
        QTest::newRow("history trigger dropped")
            << QStringLiteral("DROP TRIGGER TR_CLOCKLOG_RIREKI")
            << QStringList{QStringLiteral(
                   "トリガー TR_CLOCKLOG_RIREKI がありません（T_CLOCKLOG_RIREKI はあります）")};
        // The three statements run in the order OUT, CONNECT, INACTIVE, but the result starts with
        // the known trigger, followed by the unknown ones with CONNECT before OUT. QCOMPARE on
        // lists is sensitive to that order.
        QTest::newRow("the planted backup")
            << kBeforeUpdate + QStringLiteral("^") + kOnConnect + QStringLiteral("^") + kInactive
            << QStringList{QStringLiteral("トリガー TR_CLOCKLOG_RIREKI が無効（INACTIVE）になっています"),
                           QStringLiteral("不明なトリガー: TR_PLANTED_CONNECT（データベースの ON CONNECT）"),
                           QStringLiteral("不明なトリガー: TR_PLANTED_OUT（T_CLOCKLOG の BEFORE UPDATE）")};
        QTest::newRow("unknown procedure")
            << QStringLiteral("CREATE PROCEDURE SP_PLANTED AS BEGIN END")
            << QStringList{QStringLiteral("不明なストアドプロシージャ: SP_PLANTED")};
        // A procedure that is missing is a difference, although one with another body is accepted
        // further down.
        QTest::newRow("missing procedure")
            << QStringLiteral("DROP PROCEDURE STR_GET_SYAIN_ID")
            << QStringList{QStringLiteral("ストアドプロシージャ STR_GET_SYAIN_ID がありません")};
        QTest::newRow("function") << QStringLiteral(
                                         "CREATE FUNCTION F_PLANTED RETURNS INTEGER AS BEGIN RETURN 1; END")
                                  << QStringList{QStringLiteral("不明な関数: F_PLANTED")};
        // Header and body are two statements, hence the ^ between them. The procedure P inside the
        // package gets no line of its own; the package is listed once.
        QTest::newRow("package")
            << QStringLiteral("CREATE PACKAGE PK_PLANTED AS BEGIN PROCEDURE P; END^"
                              "CREATE PACKAGE BODY PK_PLANTED AS BEGIN PROCEDURE P AS BEGIN END END")
            << QStringList{QStringLiteral("不明なパッケージ: PK_PLANTED")};
        QTest::newRow("history writable by everyone")
            << QStringLiteral("GRANT DELETE ON T_CLOCKLOG_RIREKI TO PUBLIC")
            << QStringList{QStringLiteral("不明な権限: PUBLIC に T_CLOCKLOG_RIREKI の DELETE")};
        // Membership of a role is reported through the same message as a table right, with the
        // role in the place of the table.
        QTest::newRow("administrator role")
            << QStringLiteral("GRANT RDB$ADMIN TO PCUSER")
            << QStringList{QStringLiteral("不明な権限: PCUSER に RDB$ADMIN の ロールの付与")};
        // A plain SELECT for PCUSER is accepted in the last row; the right to pass it on is what
        // makes this one a difference.
        QTest::newRow("right passed on")
            << QStringLiteral("GRANT SELECT ON T_CLOCKLOG TO PCUSER WITH GRANT OPTION")
            << QStringList{QStringLiteral("不明な権限: PCUSER に T_CLOCKLOG の SELECT（WITH GRANT OPTION）")};
        // What other installations legitimately have.
        QTest::newRow("procedure body of another installation")
            << QStringLiteral("ALTER PROCEDURE STR_GET_SYAIN_ID RETURNS (MAXID INTEGER) AS BEGIN MAXID = 0; "
                              "SELECT MAX(SYAIN_ID) FROM T_SYAIN INTO :MAXID; END")
            << QStringList();
        // Six statements, none of which may be listed. Reading the history is accepted here, while
        // deleting from it is reported above. The role has to be created before it can be granted.
        QTest::newRow("the PCs' rights")
            << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON T_CLOCKLOG TO PCUSER^"
                              "GRANT SELECT ON T_CLOCKLOG_RIREKI TO PCUSER^"
                              "GRANT INSERT ON T_CLOCKLOG_RIREKI TO TRIGGER TR_CLOCKLOG_RIREKI^"
                              "GRANT EXECUTE ON PROCEDURE STR_GET_CARD_ID TO PCUSER^"
                              "CREATE ROLE CLOCKLOG_PC^GRANT CLOCKLOG_PC TO PCUSER")
            << QStringList();
    }

    void whatDiffersIsListed()
    {
        QFETCH(QString, ddl);
        QFETCH(QStringList, listed);
        // Each data row gets a fresh database, so one row's objects cannot appear in the next
        // row's list. The check reads the live file here; no backup is involved.
        TestDatabase database;
        for (const QString &statement : ddl.split(QStringLiteral("^"), Qt::SkipEmptyParts))
            plant(database.attendancePath(), statement.trimmed());
        QCOMPARE(MetadataCheck::differences(database.attendancePath(), TestDatabase::account()), listed);
    }

    void checkDoesNotRunTheDatabaseTriggers()
    {
        // Looking at a planted database must not run its ON CONNECT trigger.
        TestDatabase database;
        // The table is committed by its own isql run before the trigger that writes to it is
        // created.
        plant(database.attendancePath(), QStringLiteral("CREATE TABLE T_PLANTED_RUNS (N INTEGER)"));
        plant(database.attendancePath(),
              QStringLiteral("CREATE TRIGGER TR_PLANTED_COUNT ACTIVE ON CONNECT AS "
                             "BEGIN INSERT INTO T_PLANTED_RUNS VALUES (1); END"));
        // One entry is expected for the two planted objects, the counting table and its trigger.
        const QStringList found =
            MetadataCheck::differences(database.attendancePath(), TestDatabase::account());
        QCOMPARE(found.size(), 1);
        // The isql run that created the trigger had attached before it existed, so it added no
        // row. If the check had fired the trigger, the count below would be 2.
        auto connection = database.connection();
        // This attachment ran the trigger once; the check did not.
        QCOMPARE(connection->query(QStringLiteral("SELECT COUNT(*) AS N FROM T_PLANTED_RUNS"))
                     .firstValue(QStringLiteral("N"))
                     .toInt(),
                 1);
    }

    void plantedBackupIsRefusedInTheWindow()
    {
        const QString file =
            plantedBackup(kBeforeUpdate + QStringLiteral("^") + kOnConnect + QStringLiteral("^") + kInactive,
                          QStringLiteral("planted.GBK"));
        RunnerServices services;
        const QString location = services.db().database();
        // Seeded with 40 where the backup's source got 20, so that the live data and the backup's
        // data differ and a replacement would show in the snapshot.
        BackupTestHelpers::seed(location, 40);
        const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(location);

        // Both answers are queued before the dialog runs: the file for the file selection, then No
        // for the question about the list.
        services.script().answerFile(file);
        services.script().answer(Interaction::No);
        TF_restore dialog(services, services.mainWidget());
        dialog.RESTORE_EXE();

        const QStringList texts = services.script().messageTexts();
        QCOMPARE(texts.size(), 2);
        // The question lists every object and defaults to No.
        QVERIFY2(texts.at(0).startsWith(DatabaseBackup::UnknownObjects), qPrintable(texts.at(0)));
        // The third text includes the word for inactive, so the list has to say what is wrong with
        // the known trigger and not just name it.
        for (const char *name : {"TR_PLANTED_OUT", "TR_PLANTED_CONNECT", "TR_CLOCKLOG_RIREKI が無効"})
            QVERIFY2(texts.at(0).contains(QString::fromUtf8(name)), name);
        QVERIFY(texts.at(0).endsWith(TF_restore::UnknownObjectsQuestion));
        QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Warning);
        // The focused button is the one Enter presses, so a hasty keystroke refuses the restore.
        QCOMPARE(services.script().messages().at(0).focused, Interaction::No);
        // Declined: refused, the data as it was, the program attached again.
        QVERIFY2(texts.at(1).startsWith(DatabaseBackup::RestoreFailed + DatabaseBackup::UnknownObjects),
                 qPrintable(texts.at(1)));
        QVERIFY(texts.at(1).endsWith(DatabaseBackup::DataKept));
        QVERIFY(!texts.contains(kDone));
        QCOMPARE(BackupTestHelpers::snapshot(location), original);
        // The trial copy is made beside the database under a .restore- name. Hidden files are
        // included in the search, so a leftover of either sort fails the test.
        QCOMPARE(QDir(QFileInfo(location).absolutePath())
                     .entryList({QStringLiteral("*.restore-*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        QVERIFY(services.db().isConnected());
    }

    void acceptedListIsRestored()
    {
        const QString file = plantedBackup(kOnConnect, QStringLiteral("accepted.GBK"));
        RunnerServices services;
        services.script().answerFile(file);
        // The same path as in the refusal, with only the answer changed; the second message must
        // then be exactly the success text.
        services.script().answer(Interaction::Yes);
        TF_restore dialog(services, services.mainWidget());
        dialog.RESTORE_EXE();
        const QStringList texts = services.script().messageTexts();
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.at(0).contains(QStringLiteral("TR_PLANTED_CONNECT")));
        QCOMPARE(texts.at(1), kDone);
        // The trigger is asked for in the restored database through the program's own connection.
        // Accepting the list restores the objects as they were and does not strip them.
        QCOMPARE(services.db()
                     .query(QStringLiteral("SELECT COUNT(*) AS N FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = "
                                           "'TR_PLANTED_CONNECT'"))
                     .firstValue(QStringLiteral("N"))
                     .toInt(),
                 1);
    }

    void clocklogctlRefusesUnlessAccepted()
    {
        const QString file =
            plantedBackup(kBeforeUpdate + QStringLiteral("^") + kInactive, QStringLiteral("ctl.GBK"));
        TestDatabase database;
        // The stored administrator password and the environment variable set below have to agree,
        // or the command would stop before it reaches the backup.
        database.exec(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'kanri'"));
        // This one employee marks the live data: a count of 1 later means that nothing was
        // replaced.
        database.addEmployee(7, QStringLiteral("0007"), QStringLiteral("残る 社員"));
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "kanri");
        const QStringList restore{QStringLiteral("--db"), database.attendancePath(),
                                  QStringLiteral("restore"), QStringLiteral("--from"), file};

        const Run refused = ctl(restore);
        QCOMPARE(refused.code, int(ClockLogCtl::Refused));
        QVERIFY2(refused.err.contains(QStringLiteral("TR_PLANTED_OUT")), qPrintable(refused.err));
        QVERIFY2(refused.err.contains(QStringLiteral("TR_CLOCKLOG_RIREKI が無効")), qPrintable(refused.err));
        // The refusal has to name the option that accepts the list, since a command line has no
        // question to answer.
        QVERIFY2(refused.err.contains(QStringLiteral("--accept-unknown-objects")), qPrintable(refused.err));
        QVERIFY(!refused.err.contains(kDone));
        QCOMPARE(database.count(QStringLiteral("T_SYAIN")), 1);

        // The same arguments with only the option added, so the changed outcome comes from that
        // option alone.
        const Run accepted = ctl(restore + QStringList{QStringLiteral("--accept-unknown-objects")});
        QCOMPARE(accepted.code, 0);
        // The list is printed even when it was accepted beforehand, which leaves a record of what
        // was restored.
        QVERIFY2(accepted.err.contains(QStringLiteral("TR_PLANTED_OUT")), qPrintable(accepted.err));
        QVERIFY(accepted.err.contains(kDone));
        // The count goes from 1 to the backup's 3 employees. Had the data been merged with the
        // live employee, it would be 4.
        QCOMPARE(database.count(QStringLiteral("T_SYAIN")), 3);
    }

    void serverRestoreIsRefusedBeforeTheLiveDatabase()
    {
        // The server tests need a configured Firebird server; without one the function is skipped
        // and not failed.
        FbTestServer server = FbTestServer::fixture();
        if (!server.isConfigured())
            QSKIP("needs the test server (run through ctest)");
        const QString file =
            plantedBackup(kBeforeUpdate + QStringLiteral("^") + kOnConnect + QStringLiteral("^") + kInactive,
                          QStringLiteral("server.GBK"));
        // The process id keeps two runs that use the same server from taking each other's
        // database.
        const QString live = server.createAttendanceDatabase(
            QStringLiteral("verify_live_%1.fdb").arg(QCoreApplication::applicationPid()));
        FbTestServer::addEmployee(live, 5, QStringLiteral("0005"), QStringLiteral("本番 社員"));
        const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(live);

        RunnerServices services;
        // The program is detached first, then pointed at the server's database and attached again,
        // so that the dialog works on live.
        services.db().disconnect();
        services.db().setDatabase(live);
        services.db().connect();
        services.script().answerFile(file);
        services.script().answer(Interaction::No);
        TF_restore dialog(services, services.mainWidget());
        QVERIFY(dialog.isReady());
        dialog.RESTORE_EXE();

        const QStringList texts = services.script().messageTexts();
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.at(0).contains(QStringLiteral("TR_PLANTED_CONNECT")), qPrintable(texts.at(0)));
        QVERIFY2(texts.at(1).startsWith(DatabaseBackup::RestoreFailed + DatabaseBackup::UnknownObjects),
                 qPrintable(texts.at(1)));
        // Only the trial into the scratch database ran; the scratch is gone again.
        QCOMPARE(services.runner.calls.size(), 1);
        // The tool's last argument is the database it writes to. It is the live name with the
        // scratch suffix, which shows that the live database was never the target.
        QCOMPARE(services.runner.calls.at(0).arguments.last(), live + DatabaseBackup::ScratchSuffix);
        // The location has the form host:path, and the part after the first colon is the file on
        // the server: "host:/data/x.fdb" gives "/data/x.fdb". Without a colon, indexOf returns -1
        // and the whole string is kept.
        const QString serverFile = live.mid(live.indexOf(QLatin1Char(':')) + 1);
        QVERIFY(!QFileInfo::exists(serverFile + DatabaseBackup::ScratchSuffix));
        QCOMPARE(BackupTestHelpers::snapshot(live), original);
        QVERIFY(services.db().isConnected());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below
// it.
QTEST_MAIN(tst_RestoreVerify)
#include "tst_restoreverify.moc"
