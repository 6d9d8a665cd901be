/*
 * Drives the restore dialog against real Firebird databases and checks above all that a restore
 * that fails leaves the current data untouched. Building TF_restore already looks for gbak and
 * counts the attachments; RESTORE_EXE then asks for the file, lets gbak fill a new database beside
 * the current one, swaps it in and reconnects. Most tests take a snapshot of the rows, and some
 * the inode as well, and compare them afterwards. Where timing matters, a ToolStandIn holds the
 * tool at a known point and the runner's onPoll callback acts while it waits. Settings and
 * scripted answers must be in place before the dialog is built.
 */
#include "backuptesthelpers.h"
#include "runnerservices.h"

#include "databasebackup.h"
#include "tf_backup.h"
#include "tf_restore.h"

#include "fberror.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "toolstandin.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

// Compared with the program's messages as a whole, down to the line breaks, so a change of wording
// there has to be made here too.
const QString kOthers = QStringLiteral("他にデータベース接続者がいるのでリストアできません。");
const QString kDone = QStringLiteral("データベースを復元しました。");
// A failed restore is told in three parts: this opening, the cause, and kKept at the end to say
// that the current data is still there.
const QString kFailed = QStringLiteral("データベースの復元に失敗しました。\r\n\r\n");
const QString kKept = QStringLiteral("\r\n\r\n※現在のデータはそのまま残っています。");

QString systemGbak()
{
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}

// A backup of the database made by gbak for the test's own use.
QString backupOf(const QString &database, const QString &file)
{
    // A failed backup is only logged and the path is returned all the same; the test then fails
    // later, when it reads or restores the file.
    QString output;
    if (!BackupTestHelpers::runTool(systemGbak(), {QStringLiteral("-b"), database, file}, &output))
        qWarning().noquote() << output;
    return file;
}

// Names without their folder, of the databases a restore fills beside the real one, such as
// DATA.FDB.restore-Ab12Cd. An empty list means that the restore has cleaned up after itself.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.restore-*")}, QDir::Files | QDir::Hidden);
}

// A file that is replaced by renaming another over it gets a different inode, even if the rows are
// equal. The same number before and after therefore shows that no swap took place. 0 stands for a
// file that cannot be examined.
ino_t inodeOf(const QString &path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The probe is an attachment itself and is part of the number returned. It disconnects before
// returning, so that it does not disturb the dialog's own count later.
int attachments(const QString &location)
{
    FbConnection probe(QStringLiteral("PROBE"));
    probe.setDatabase(location);
    probe.setAccount(TestDatabase::account());
    probe.connect();
    const int n = int(probe.attachedUsers().size());
    probe.disconnect();
    return n;
}

} // namespace

class TestRestore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void dialogFace();
    void serverRestoreAsksForSysdba_data();
    void serverRestoreAsksForSysdba();
    void allowedAlone();
    void refusedWithAnotherAttachment_data();
    void refusedWithAnotherAttachment();
    void toolMissingLeavesConnection();
    void backupThenRestoreIntoFreshDatabase();
    void restoreBringsBackDamagedData();
    void brokenBackupLeavesDatabaseIntact_data();
    void brokenBackupLeavesDatabaseIntact();
    void gbakOwnReplaceLosesDatabase_data();
    void gbakOwnReplaceLosesDatabase();
    void clientAttachedDuringRestore();
    void restoreOfFirstVersionBackupIsUpgraded();
    void cancelledFileDialog();
    void uncountedAttachmentsRefuseTheRestore();
    void killedRestoreLeavesDatabaseIntact();
    void abandonedRestoreFilesAreRemoved();
};

void TestRestore::dialogFace()
{
    RunnerServices services;
    services.base.copies.ShowHint = QStringLiteral("True");
    TF_restore dialog(services, services.mainWidget());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("データの復元"));
    // The & makes E the button's shortcut key and is part of what text() returns.
    QCOMPARE(dialog.BitBtn1->text(), QStringLiteral("データのリストアを実行する(&E)"));
    QVERIFY(dialog.findChild<QGroupBox *>() != nullptr);
}

void TestRestore::allowedAlone()
{
    RunnerServices services;
    TF_restore dialog(services, services.mainWidget());
    QVERIFY(services.script().messages().isEmpty());
    // A program that is alone counts 1 and not 0; one more client makes it 2, and the restore is
    // refused.
    QCOMPARE(dialog.attachmentCount(), 1);
    QVERIFY(dialog.isReady());
    QVERIFY(dialog.A_RESTORE->isEnabled());
    QVERIFY(dialog.BitBtn1->isEnabled());
    // The program's own attachment was closed for the count and stays closed.
    QVERIFY(!services.db().isConnected());
}

void TestRestore::refusedWithAnotherAttachment_data()
{
    QTest::addColumn<bool>("isqlProcess");
    QTest::newRow("another connection") << false;
    QTest::newRow("isql in another process") << true;
}

void TestRestore::refusedWithAnotherAttachment()
{
    QFETCH(bool, isqlProcess);
    RunnerServices services;
    const QString location = services.db().database();

    // Stays null when the other client is isql. Otherwise it holds the second connection open
    // until the test lets it go.
    std::unique_ptr<FbConnection> other;
    QProcess isql;
    if (isqlProcess) {
        // isql gets its user and password through the environment. With no statement on its input
        // it keeps waiting, and so stays attached for as long as the test needs.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        environment.insert(QStringLiteral("ISC_PASSWORD"), QStringLiteral("masterkey"));
        isql.setProcessEnvironment(environment);
        isql.start(QStandardPaths::findExecutable(QStringLiteral("isql-fb")),
                   {QStringLiteral("-q"), location});
        // A started process is not yet an attached one, hence the wait below. It expects 3
        // attachments: the program's, isql's and that of the probe doing the counting.
        QVERIFY(isql.waitForStarted());
        // isql attaches before it reads its first statement; wait until the server counts it.
        QTRY_COMPARE_WITH_TIMEOUT(attachments(location), 3, 20000);
    } else {
        other = services.base.database.connection();
    }

    TF_restore dialog(services, services.mainWidget());
    QCOMPARE(services.script().messageTexts(), QStringList(kOthers));
    QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Warning);
    QCOMPARE(dialog.attachmentCount(), 2);
    QVERIFY(!dialog.isReady());
    QVERIFY(!dialog.A_RESTORE->isEnabled());
    QVERIFY(!dialog.BitBtn1->isEnabled());
    // Called directly, past the disabled button: the method has to refuse by itself, before it
    // asks for a file or starts a tool.
    dialog.RESTORE_EXE();
    QVERIFY(services.script().fileRequests().isEmpty());
    QVERIFY(services.runner.calls.isEmpty());

    if (isqlProcess) {
        // EXIT ends isql and with it the attachment. The test waits for the process to finish,
        // since the next dialog would otherwise still count it.
        isql.write("EXIT;\n");
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(20000));
    } else {
        other->disconnect();
    }
    // Alone again: allowed.
    services.script().clear();
    // The count is made while a dialog is being built, so a new one is needed to see that the
    // other client has gone.
    TF_restore again(services, services.mainWidget());
    QVERIFY(services.script().messages().isEmpty());
    QVERIFY(again.isReady());
}

void TestRestore::toolMissingLeavesConnection()
{
    RunnerServices services;
    // A path inside an empty folder names a gbak that surely does not exist. The empty answer
    // queued below stands for the user cancelling the request to point out the tool.
    QTemporaryDir empty;
    services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath,
                                 empty.filePath(QStringLiteral("gbak")));
    services.script().answerFile(QString());

    TF_restore dialog(services, services.mainWidget());
    QCOMPARE(
        services.script().messageTexts(),
        QStringList(
            {QStringLiteral("データベースを復元するためのユーティリティ「gbak.exe」が見つかりません。\r\n"),
             QStringLiteral("リストアできません。\r\n\r\n※") + empty.filePath(QStringLiteral("gbak")) +
                 QStringLiteral("が見つかりません。")}));
    QCOMPARE(services.script().fileRequests().at(0).title, QStringLiteral("gbakユーティリティの指定"));
    QVERIFY(!dialog.isReady());
    QVERIFY(!dialog.BitBtn1->isEnabled());
    // Unlike in allowedAlone, the program's connection is still open: without a tool there is no
    // restore to give it up for.
    QVERIFY(services.db().isConnected());
}

// The full way round: a backup through one dialog, a restore through the other into a second
// database, and a comparison of all that the user and the process list could see.
void TestRestore::backupThenRestoreIntoFreshDatabase()
{
    // Back up through the backup dialog while the program is attached...
    RunnerServices source;
    BackupTestHelpers::seed(source.db().database(), 120);
    const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(source.db().database());
    // Guards the comparison at the end: had the seeding failed, two nearly empty databases would
    // look alike.
    QVERIFY(original.value(QStringLiteral("T_CLOCKLOG")).size() == 120);
    const QString file = source.base.database.folder() + QStringLiteral("/copy.GBK");
    source.script().answerFile(file);
    TF_backup backup(source, source.mainWidget());
    backup.MANUAL_BACKUP_EXE();
    QCOMPARE(source.script().messageTexts(),
             QStringList(QStringLiteral("データベースのバックアップが完了しました。")));

    // ...and restore it over another, fresh database through the restore dialog.
    RunnerServices target;
    const QString location = target.db().database();
    // Noted beforehand, because the restore puts a new file in the place of the old one and has to
    // give it the same mode.
    const QFile::Permissions permissions = QFile::permissions(location);
    target.script().answerFile(file);
    TF_restore restore(target, target.mainWidget());
    QList<bool> enabledWhileRunning;
    // Samples the dialog on each poll while gbak runs. It must never be enabled then, so that a
    // second restore cannot be started from it.
    target.runner.onPoll = [&] { enabledWhileRunning << restore.isEnabled(); };
    // Clicked and not called, so that the connection from the button to the restore is covered as
    // well.
    restore.BitBtn1->click();

    QCOMPARE(target.script().messageTexts(), QStringList(kDone));
    QCOMPARE(target.script().messages().at(0).icon, Interaction::Icon::Information);
    const Interaction::FileRequest request = target.script().fileRequests().at(0);
    QCOMPARE(request.title, QStringLiteral("データベースの復元"));
    QCOMPARE(request.filter, QStringLiteral("バックアップファイル（*.GBK)|*.GBK"));
    QCOMPARE(request.folder, target.settings().BACKUPPath);
    QVERIFY(request.mustExist);
    QCOMPARE(target.base.progressCaptions, QStringList(QStringLiteral("データベース復元中．．．")));
    // Each progress display that was opened has been closed again.
    QCOMPARE(target.base.progressDepth, 0);
    QVERIFY(!enabledWhileRunning.contains(true));
    QCOMPARE(restore.result(), int(QDialog::Accepted));

    // One call only: a backup of a current database needs no upgrade, so isql is not run after
    // gbak.
    QCOMPARE(target.runner.calls.size(), 1);
    const RecordingRunner::Call call = target.runner.calls.at(0);
    QCOMPARE(call.program, systemGbak());
    // -REP lets gbak replace its target and -p sets the page size. The user is named on the
    // command line, but the password is not.
    QCOMPARE(call.arguments.mid(0, 6),
             QStringList({QStringLiteral("-REP"), QStringLiteral("-p"), QStringLiteral("8192"),
                          QStringLiteral("-user"), QStringLiteral("SYSDBA"), file}));
    // A local database is restored beside itself and swapped in.
    QCOMPARE(call.arguments.size(), 7);
    // The path is canonical, so links are resolved first and the new file lies in the same folder
    // as the real one. Moving it into place is then a rename within one file system.
    QVERIFY(call.arguments.at(6).startsWith(QFileInfo(location).canonicalFilePath() +
                                            QStringLiteral(".restore-")));
    QCOMPARE(call.environment.value(QStringLiteral("ISC_PASSWORD")), QStringLiteral("masterkey"));
    // Other users of the machine can see a command line in the process list, so the password must
    // not appear in that of any child.
    for (const RecordingRunner::Seen &child : std::as_const(target.runner.children))
        QVERIFY(!child.commandLine.contains("masterkey"));
    QVERIFY(!target.runner.passwordInOwnEnvironment);
    QVERIFY(!qEnvironmentVariableIsSet("ISC_PASSWORD"));

    QCOMPARE(BackupTestHelpers::snapshot(location), original);
    QVERIFY(leftovers(target.base.database.folder()).isEmpty());
    QCOMPARE(QFile::permissions(location), permissions);
    // Reconnected, and the caches hold the restored company.
    QVERIFY(target.db().isConnected());
    // Read from the program's cached tables and not from the file: the cache must have been loaded
    // again after the swap.
    QCOMPARE(target.data().DM_db_lookup.kaisyaName(), QStringLiteral("株式会社クロック①"));
    QCOMPARE(target.data().DM_db_lookup.CDS_T_SYAIN.recordCount(), 3);
}

void TestRestore::restoreBringsBackDamagedData()
{
    RunnerServices services;
    const QString location = services.db().database();
    BackupTestHelpers::seed(location);
    const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(location);
    const QString file = backupOf(location, services.base.database.folder() + QStringLiteral("/before.GBK"));

    // Two kinds of damage, rows missing and rows overwritten, so the restore has to bring back
    // both. The check that follows makes sure that the database really differs from the backup.
    services.db().execute(QStringLiteral("DELETE FROM T_CLOCKLOG WHERE SYAIN_ID = 2"));
    services.db().execute(QStringLiteral("UPDATE T_SYAIN SET SYAIN_NAME = 'X'"));
    QVERIFY(BackupTestHelpers::snapshot(location) != original);

    services.script().answerFile(file);
    TF_restore dialog(services, services.mainWidget());
    dialog.RESTORE_EXE();
    QCOMPARE(services.script().messageTexts(), QStringList(kDone));
    QCOMPARE(BackupTestHelpers::snapshot(location), original);
    QVERIFY(services.db().isConnected());
    // Asked through the program's own connection, which must now lead to the restored file and not
    // to the one it replaced.
    QCOMPARE(services.db()
                 .query(QStringLiteral("SELECT SYAIN_NAME FROM T_SYAIN WHERE SYAIN_ID = 1"))
                 .firstValue(QStringLiteral("SYAIN_NAME"))
                 .toString(),
             QStringLiteral("山田太郎"));
}

// Random bytes and an empty file fail on the first record gbak expects, before there is anything
// to restore. The truncated backup begins well and fails only when the data runs out.
void TestRestore::brokenBackupLeavesDatabaseIntact_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause"); // part of gbak's message

    QTest::newRow("random bytes") << QStringLiteral("random")
                                  << QStringLiteral("expected backup description record");
    QTest::newRow("truncated backup")
        << QStringLiteral("truncated") << QStringLiteral("ERROR: Backup incomplete");
    QTest::newRow("empty file") << QStringLiteral("empty")
                                << QStringLiteral("expected backup description record");
}

// Offers gbak a file it cannot restore and checks that message, file, rows, connection and
// leftovers are all as if nothing had been touched.
void TestRestore::brokenBackupLeavesDatabaseIntact()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);

    RunnerServices services;
    const QString location = services.db().database();
    BackupTestHelpers::seed(location, 300);
    const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(location);
    const ino_t inode = inodeOf(location);

    const QString file = services.base.database.folder() + QStringLiteral("/broken.GBK");
    // Stays as it is for the kind "empty", which neither branch below handles, so an empty file is
    // written.
    QByteArray content;
    if (kind == QStringLiteral("random")) {
        QFile random(QStringLiteral("/dev/urandom"));
        QVERIFY(random.open(QIODevice::ReadOnly));
        content = random.read(256 * 1024);
    } else if (kind == QStringLiteral("truncated")) {
        QFile whole(backupOf(location, services.base.database.folder() + QStringLiteral("/whole.GBK")));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        content = whole.readAll();
        QVERIFY(content.size() > 4096);
        // Half of a real backup: the beginning is valid, and the end that gbak waits for is
        // missing.
        content.truncate(content.size() / 2);
    }
    {
        // The inner block closes the file, and so writes it out, before the dialog hands its path
        // to gbak.
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(content);
    }

    services.script().answerFile(file);
    TF_restore dialog(services, services.mainWidget());
    QVERIFY(dialog.isReady());
    dialog.RESTORE_EXE();

    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(kFailed), qPrintable(texts.at(0)));
    QVERIFY2(texts.at(0).contains(cause), qPrintable(texts.at(0)));
    QVERIFY(texts.at(0).endsWith(kKept));
    // gbak's question for the next volume is no part of what the user is told.
    QVERIFY2(!texts.at(0).contains(QStringLiteral("Press return")), qPrintable(texts.at(0)));
    QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Error);
    QVERIFY(!texts.contains(kDone));
    // A failed restore closes the dialog as accepted just like a successful one; a cancelled file
    // dialog gives Rejected instead.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(services.base.progressDepth, 0);

    // The very same file, with the same rows, and the program attached to it again.
    QCOMPARE(inodeOf(location), inode);
    QCOMPARE(BackupTestHelpers::snapshot(location), original);
    QVERIFY(leftovers(services.base.database.folder()).isEmpty());
    QVERIFY(services.db().isConnected());
    // Writes through the program's connection and reads the value back through the reloaded cache,
    // which shows that the connection works and has not merely been reported as open.
    services.db().execute(QStringLiteral("UPDATE T_KAISYA SET CUT_TIME = 30"));
    QVERIFY(services.data().DM_db_lookup.Master_Open());
    QCOMPARE(services.data().DM_db_lookup.cutTime(), 30);
}

void TestRestore::gbakOwnReplaceLosesDatabase_data()
{
    QTest::addColumn<bool>("truncated");
    QTest::newRow("random bytes") << false;
    QTest::newRow("truncated backup") << true;
}

// Runs gbak with the replace options straight on the database, without the program. Should a gbak
// ever leave the data alone in this case, this test fails and the reason for the detour can be
// thought over again.
void TestRestore::gbakOwnReplaceLosesDatabase()
{
    // Why a local database is never handed to gbak's replace: given a broken backup, gbak
    // removes the database or leaves an empty one in its place.
    QFETCH(bool, truncated);
    TestDatabase database;
    BackupTestHelpers::seed(database.attendancePath(), 300);
    const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(database.attendancePath());
    QByteArray content;
    if (truncated) {
        QFile whole(backupOf(database.attendancePath(), database.folder() + QStringLiteral("/whole.GBK")));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        content = whole.readAll().left(whole.size() / 2);
    } else {
        QFile random(QStringLiteral("/dev/urandom"));
        QVERIFY(random.open(QIODevice::ReadOnly));
        content = random.read(64 * 1024);
    }
    const QString broken = database.folder() + QStringLiteral("/broken.GBK");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closed, and so written out, before gbak reads it.
    file.close();

    QVERIFY(!BackupTestHelpers::runTool(systemGbak(),
                                        {QStringLiteral("-REP"), QStringLiteral("-p"), QStringLiteral("8192"),
                                         broken, database.attendancePath()}));
    // Loss has two faces: the file is gone, or it is there but its rows differ or cannot be read.
    // In the latter case the snapshot throws an FbError, which counts as lost too.
    bool lost = !QFileInfo::exists(database.attendancePath());
    if (!lost) {
        try {
            lost = BackupTestHelpers::snapshot(database.attendancePath()) != original;
        } catch (const FbError &) {
            lost = true;
        }
    }
    QVERIFY(lost);
}

void TestRestore::clientAttachedDuringRestore()
{
    RunnerServices services;
    const QString location = services.db().database();
    BackupTestHelpers::seed(location);
    const QString file = backupOf(location, services.base.database.folder() + QStringLiteral("/good.GBK"));
    // Empties the table after the backup, so that backup and current data can be told apart: 0
    // rows means that no swap took place.
    services.db().execute(QStringLiteral("DELETE FROM T_CLOCKLOG"));
    const QMap<QString, QStringList> current = BackupTestHelpers::snapshot(location);
    const ino_t inode = inodeOf(location);

    // gbak waits at its start until the other PC has attached, then restores for real.
    ToolStandIn gbak;
    gbak.holdAtStart();
    gbak.continueAs(systemGbak());
    QVERIFY(gbak.isValid());
    // Stored before the dialog is built, since building it already looks for the tool.
    services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, gbak.program());
    services.script().answerFile(file);
    TF_restore dialog(services, services.mainWidget());
    QVERIFY(dialog.isReady());
    // Another PC attaches while gbak runs: its file must not be swapped away under it.
    std::unique_ptr<FbConnection> other;
    services.runner.onPoll = [&] {
        if (!gbak.isHeld())
            return;
        if (!other)
            other = services.base.database.connection();
        gbak.release();
    };
    dialog.RESTORE_EXE();
    QVERIFY(other);
    // gbak did run to restore the backup, so the refusal comes from a second count after it and
    // not from the one made at the start.
    QCOMPARE(services.runner.calls.size(), 1);

    QCOMPARE(services.script().messageTexts(),
             QStringList(kFailed + QStringLiteral("他にデータベース接続者がいるのでリストアできません。") +
                         kKept));
    QCOMPARE(inodeOf(location), inode);
    QVERIFY(leftovers(services.base.database.folder()).isEmpty());
    // The other client still works on its file and sees the current, emptied table and not the
    // rows of the backup.
    QCOMPARE(other->query(QStringLiteral("SELECT COUNT(*) AS N FROM T_CLOCKLOG"))
                 .firstValue(QStringLiteral("N"))
                 .toInt(),
             0);
    other->disconnect();
    QCOMPARE(BackupTestHelpers::snapshot(location), current);
    QVERIFY(services.db().isConnected());
}

// Restores a backup of a database with the first version's tables and checks that it is brought up
// to date before the program uses it.
void TestRestore::restoreOfFirstVersionBackupIsUpgraded()
{
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/OLD.FDB");
    BackupTestHelpers::createFirstVersionDatabase(old);
    const QString file = backupOf(old, services.base.database.folder() + QStringLiteral("/old.GBK"));

    services.script().answerFile(file);
    TF_restore dialog(services, services.mainWidget());
    dialog.RESTORE_EXE();
    QCOMPARE(services.script().messageTexts(), QStringList(kDone));
    // gbak, then isql once for each missing column, once for the correction history, once
    // for the IC cards, once for the working-time tables, once for the closed periods, once
    // for the date index, once for closing's history and once for the administrator password's
    // hash.
    QCOMPARE(services.runner.calls.size(), 10);
    // The first call is gbak's and those after it are isql's: the upgrade can only start once
    // there is a restored database to work on.
    QCOMPARE(QFileInfo(services.runner.calls.at(1).program).fileName(), QStringLiteral("isql-fb"));
    QCOMPARE(services.data().DM_db_lookup.kaisyaName(), QStringLiteral("株式会社旧版"));
    QCOMPARE(services.data().DM_db_lookup.hyojiMode(), 60);
    // The column was added by the upgrade, so a row from the old database holds null in it.
    QVERIFY(services.db().query(QStringLiteral("SELECT BIKOU FROM T_CLOCKLOG")).rows.at(0).at(0).isNull());
    // The query itself proves that the table exists, as it would fail otherwise. The count of 0
    // shows that the upgrade creates it without inventing rows.
    QCOMPARE(services.db()
                 .query(QStringLiteral("SELECT COUNT(*) AS N FROM T_CLOCKLOG_RIREKI"))
                 .firstValue(QStringLiteral("N"))
                 .toInt(),
             0);
    QCOMPARE(services.db()
                 .query(QStringLiteral("SELECT COUNT(*) AS N FROM T_ROUDOU_SETTEI"))
                 .firstValue(QStringLiteral("N"))
                 .toInt(),
             0);
}

void TestRestore::cancelledFileDialog()
{
    RunnerServices services;
    const QString location = services.db().database();
    const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(location);
    // An empty file name is how a cancelled file dialog reports back.
    services.script().answerFile(QString());
    TF_restore dialog(services, services.mainWidget());
    dialog.RESTORE_EXE();
    QVERIFY(services.runner.calls.isEmpty());
    QVERIFY(services.script().messages().isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The connection was closed for the count when the dialog was built, and cancelling does not
    // open it again.
    QVERIFY(!services.db().isConnected());
    QCOMPARE(BackupTestHelpers::snapshot(location), original);
    // The next data access opens the connection again.
    QCOMPARE(services.db()
                 .query(QStringLiteral("SELECT COUNT(*) AS N FROM T_KAISYA"))
                 .firstValue(QStringLiteral("N"))
                 .toInt(),
             1);
}

void TestRestore::uncountedAttachmentsRefuseTheRestore()
{
    // No server listens here: nobody can tell whether another client works on the data.
    RunnerServices services;
    // The program lets go of its test database first and is then pointed at a server on port 1 of
    // this machine, where the connection fails.
    services.db().disconnect();
    services.db().setDatabase(QStringLiteral("127.0.0.1/1:/srv/firebird/DATA.FDB"));
    services.script().answerFile(services.base.database.folder() + QStringLiteral("/any.GBK"));

    TF_restore dialog(services, services.mainWidget());
    QVERIFY(!dialog.isReady());
    QVERIFY(!dialog.A_RESTORE->isEnabled());
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    // Failing to count is not taken as being alone: the restore is refused with a text of its own
    // and not with kOthers.
    QVERIFY2(texts.at(0).startsWith(DatabaseBackup::CannotCount), qPrintable(texts.at(0)));
    // The reason follows.
    QVERIFY(texts.at(0).size() > DatabaseBackup::CannotCount.size());
    QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Warning);
    // As with a second client, the direct call is refused too, before a file is asked for.
    dialog.RESTORE_EXE();
    QVERIFY(services.runner.calls.isEmpty());
    QVERIFY(services.script().fileRequests().isEmpty());
}

void TestRestore::killedRestoreLeavesDatabaseIntact()
{
    RunnerServices services;
    const QString location = services.db().database();
    BackupTestHelpers::seed(location);
    const QString file = backupOf(location, services.base.database.folder() + QStringLiteral("/good.GBK"));
    services.db().execute(QStringLiteral("DELETE FROM T_CLOCKLOG WHERE SYAIN_ID = 1"));
    const QMap<QString, QStringList> current = BackupTestHelpers::snapshot(location);
    const ino_t inode = inodeOf(location);

    // gbak has begun the new database and waits there until it is killed.
    ToolStandIn gbak;
    gbak.writePart("half a database");
    gbak.holdAtStart();
    QVERIFY(gbak.isValid());
    services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, gbak.program());
    services.script().answerFile(file);
    TF_restore dialog(services, services.mainWidget());
    QVERIFY(dialog.isReady());
    // SIGKILL once gbak has begun to fill the new database.
    qint64 killed = 0;
    // Kills only once, and only when the tool is held and its file is there with something in it.
    // An earlier kill would leave no partial database, and the clean-up checked below would have
    // nothing to do.
    services.runner.onPoll = [&] {
        const QStringList parts = leftovers(services.base.database.folder());
        if (killed == 0 && gbak.isHeld() && !parts.isEmpty() &&
            QFileInfo(services.base.database.folder() + QLatin1Char('/') + parts.first()).size() > 0) {
            killed = gbak.heldPid();
            ::kill(pid_t(killed), SIGKILL);
        }
    };
    dialog.RESTORE_EXE();

    // Shows that the kill took place; otherwise the failure reported could have another cause.
    QVERIFY(killed != 0);
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(kFailed), qPrintable(texts.at(0)));
    QVERIFY(texts.at(0).endsWith(kKept));
    QCOMPARE(inodeOf(location), inode);
    // A process ended by SIGKILL cannot tidy up, so it is the program that has removed the partial
    // file.
    QVERIFY(leftovers(services.base.database.folder()).isEmpty());
    QVERIFY(services.db().isConnected());
    QCOMPARE(BackupTestHelpers::snapshot(location), current);
}

// Puts two partial databases beside the real one before a normal restore. The one nobody uses has
// to go, while the locked one belongs to a restore still at work and must stay.
void TestRestore::abandonedRestoreFilesAreRemoved()
{
    RunnerServices services;
    const QString location = services.db().database();
    BackupTestHelpers::seed(location);
    const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(location);
    const QString file = backupOf(location, services.base.database.folder() + QStringLiteral("/good.GBK"));
    // Left by a restore that was killed, and one that another process is restoring into now
    // (Firebird's engine holds its database file locked).
    const QString beside = QFileInfo(location).canonicalFilePath();
    // Both names follow the pattern a restore gives its new database: the canonical path,
    // .restore- and an ending of its own.
    const QString abandoned = beside + QStringLiteral(".restore-Ab12Cd");
    const QString busy = beside + QStringLiteral(".restore-Ef34Gh");
    for (const QString &path : {abandoned, busy}) {
        QFile part(path);
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write("half a database");
    }
    QFile held(busy);
    QVERIFY(held.open(QIODevice::ReadOnly));
    // A shared lock is enough to make an exclusive flock by anyone else fail. It lasts as long as
    // the file stays open, here until the end of the test.
    QCOMPARE(::flock(held.handle(), LOCK_SH), 0);

    services.script().answerFile(file);
    TF_restore dialog(services, services.mainWidget());
    dialog.RESTORE_EXE();

    QCOMPARE(services.script().messageTexts(), QStringList(kDone));
    QCOMPARE(BackupTestHelpers::snapshot(location), original);
    QVERIFY(!QFileInfo::exists(abandoned));
    QVERIFY(QFileInfo::exists(busy));
    // Exactly one name is left, so the file this restore filled for itself is gone from beside the
    // database as well.
    QCOMPARE(leftovers(services.base.database.folder()), QStringList(QFileInfo(busy).fileName()));
}

// The two tests for a server restore are defined further down, after the moc file. That works
// because they are declared as slots in the class, and the test is run through its meta-object.
QTEST_MAIN(TestRestore)
#include "tst_restore.moc"

void TestRestore::serverRestoreAsksForSysdba_data()
{
    // Both rows end without a restore; they differ in the message, which must fit the reason.
    QTest::addColumn<bool>("typed");
    QTest::newRow("typed") << true;
    QTest::newRow("cancelled") << false;
}

// The PCs' own user of a server may not restore, nor see the other PCs' attachments: the
// dialog asks for SYSDBA's password before it counts them, and without it offers nothing.
void TestRestore::serverRestoreAsksForSysdba()
{
    QFETCH(bool, typed);
    RunnerServices services;
    // Disconnects before the location and account change. The new location names a server, where
    // nothing answers, and the account is not SYSDBA; together they make the dialog ask for the
    // password.
    services.db().disconnect();
    services.db().setDatabase(QStringLiteral("127.0.0.1/1:/srv/clocklog/DATA.FDB"));
    services.db().setAccount({QStringLiteral("CLOCKLOG_PC"), QStringLiteral("pc-password")});
    // nullopt stands for a cancelled question, which is not the same as an empty password typed
    // in.
    services.script().answerSecret(typed ? std::optional<QString>(QStringLiteral("admin-pw")) : std::nullopt);
    TF_restore dialog(services, services.mainWidget());
    // The question comes up while the dialog is being built, and once only, even though the count
    // fails afterwards.
    QCOMPARE(services.script().secretsAsked().size(), 1);
    QVERIFY(services.script().secretsAsked().first().startsWith(QStringLiteral("復元には")));
    QVERIFY(!dialog.isReady());
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    if (typed) {
        // Counted as SYSDBA: here nothing answers, so the count fails and nothing is offered.
        QVERIFY2(texts.first().startsWith(DatabaseBackup::CannotCount), qPrintable(texts.first()));
    } else {
        QVERIFY2(texts.first().startsWith(QStringLiteral("復元には Firebird サーバーの管理者（SYSDBA）")),
                 qPrintable(texts.first()));
    }
    QVERIFY(services.runner.calls.isEmpty());
}
