#include "backuptesthelpers.h"
#include "pathoverride.h"
#include "runnerservices.h"

#include "backupfailurelog.h"
#include "databasebackup.h"
#include "exitbackup.h"
#include "firebirdtools.h"
#include "tf_backup.h"

#include "backupnames.h"
#include "settingsdefaults.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "smallfilesystem.h"
#include "testenvironment.h"
#include "toolstandin.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

// Compared as a whole, trailing line break included, so a changed wording in the dialog has to be
// changed here too.
const QString kMissing =
    QStringLiteral("データベースをバックアップするためのユーティリティ「gbak.exe」が見つかりません。\r\n");
const QString kDone = QStringLiteral("データベースのバックアップが完了しました。");
// Only the start of the message: the cause follows right after the blank line. Tests therefore use
// startsWith, or append the cause they expect when it is known word for word.
const QString kFailed = QStringLiteral("データベースのバックアップに失敗しました。\r\n\r\n");
const QString kNoFolder = QStringLiteral("バックアップに失敗しました。\r\n\r\n"
                                         "※バックアップファイルの保存先フォルダが存在しません。\r\n"
                                         "　環境設定を確認してください。");

// Searches PATH anew on each call and gives an empty string when gbak is not there. A test that
// overrides PATH must therefore call it before the override takes effect.
QString systemGbak()
{
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}

// A QVERIFY that fails in here marks the test as failed but returns only from this helper, so the
// calling test still runs on. With no permissions given, the file keeps those it was created with.
void writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // Done after the file is closed: Linux refuses to execute a program that is still open for
    // writing.
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

// A missing or unreadable file gives the same empty array as an empty one. Comparing for equality
// with non-empty content thus also proves that the file exists; comparing for inequality does not.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Mode 0700. Without the execute bit a fake gbak could not be started at all.
const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Files gbak was writing into beside their targets.
QStringList scratchFiles(const QString &folder)
{
    // The infix may stand anywhere in the name, so "auto7.gbk", the infix and "Ab12Cd" joined
    // together are matched whatever the target was called. Hidden files are listed as well, so
    // that a leading dot cannot hide a leftover. A folder that does not exist gives an empty list
    // too.
    return QDir(folder).entryList({QLatin1Char('*') + DatabaseBackup::BackupInfix + QLatin1Char('*')},
                                  QDir::Files | QDir::Hidden);
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it fills the table for its namesake, which then runs once for each row.
class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, ahead of every test, so the environment is set before the first RunnerServices is
    // built.
    void initTestCase() { TestDatabase::initEnvironment(); }

    void dialogFace();
    void manualBackupWhileAttached();
    void manualBackupCancelled();
    void failedBackupIsReported_data();
    void failedBackupIsReported();
    void toolThatCannotStart();
    void toolLocation_data();
    void toolLocation();
    void automaticRing_data();
    void automaticRing();
    void automaticBackupAtExit();
    void automaticBackupWithoutConnection();
    void missingBackupFolder_data();
    void missingBackupFolder();
    void automaticBackupWithoutTool_data();
    void automaticBackupWithoutTool();
    void killedBackupKeepsThePreviousFile_data();
    void killedBackupKeepsThePreviousFile();
    void fullDiskKeepsThePreviousFile();
    void toolPastItsTimeLimitIsEnded();
    void worksUnderALocaleWithoutUtf8();
    void automaticBackupFailureIsReported_data();
    void automaticBackupFailureIsReported();
    void abandonedScratchFilesAreRemoved();
    void targetThatIsNotARegularFile();
};

// With no gbak path stored, the dialog must find the tool on PATH by itself and become ready
// without a message. The test therefore needs gbak installed.
void TestBackup::dialogFace()
{
    RunnerServices services;
    // The setting is text, not a bool. A second dialog is built for "False" below, while the first
    // keeps the tool tip it was given.
    services.base.copies.ShowHint = QStringLiteral("True");
    TF_backup dialog(services, services.mainWidget());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("データのバックアップ"));
    QCOMPARE(dialog.BitBtn1->text(), QStringLiteral("データのバックアップを実行する(&E)"));
    QCOMPARE(dialog.BitBtn1->toolTip(), QStringLiteral("データのバックアップを実行します。"));
    QVERIFY(dialog.BitBtn1->isEnabled());
    QVERIFY(dialog.isReady());
    QCOMPARE(dialog.toolPath(), systemGbak());
    QVERIFY(services.script().messages().isEmpty());

    services.base.copies.ShowHint = QStringLiteral("False");
    TF_backup quiet(services, services.mainWidget());
    QVERIFY(quiet.BitBtn1->toolTip().isEmpty());
}

// The whole manual path in one run: the button, the save dialog, gbak's process as the system sees
// it, and the finished file. The program's own database connection stays open throughout, as it
// would in daily use.
void TestBackup::manualBackupWhileAttached()
{
    RunnerServices services;
    BackupTestHelpers::seed(services.db().database());
    // gbak waits at its start until the test has looked at its process, then runs for real.
    ToolStandIn gbak;
    // Holding keeps the process alive long enough to be looked at; a real gbak on a small database
    // could be over before the first poll.
    gbak.holdAtStart();
    gbak.continueAs(systemGbak());
    QVERIFY(gbak.isValid());
    // Must be stored before the dialog is built, because the dialog has already chosen its tool
    // once its constructor returns.
    services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, gbak.program());
    QVERIFY(services.db().isConnected());
    QVERIFY(QDir().mkpath(services.settings().BACKUPPath));
    const QString name = BackupNames::manualBackupName(QStringLiteral("1.2.0"), QDate::currentDate());
    const QString file = services.settings().BACKUPPath + QLatin1Char('/') + name;
    // The user accepts the suggested name in the suggested folder, so the request checked below
    // and the written file share one path.
    services.script().answerFile(file);

    TF_backup dialog(services, services.mainWidget());
    // One entry for each poll. The checks below want at least one entry and none that is true: the
    // dialog stays locked for the whole run.
    QList<bool> enabledWhileRunning;
    bool seenWhileHeld = false;
    // Has to be installed before the click, which returns only when the backup is over. Releasing
    // gbak from here is what lets it go on; without that, the click would wait for a process that
    // never moves.
    services.runner.onPoll = [&] {
        enabledWhileRunning << dialog.isEnabled();
        // The runner has just looked at its children.
        if (gbak.isHeld() && services.runner.runningPid() == gbak.heldPid()) {
            // Set only when the runner's child is the very process that is being held. This proves
            // that the environment and the command line were recorded from a live gbak.
            seenWhileHeld = true;
            gbak.release();
        }
    };
    dialog.BitBtn1->click();

    QCOMPARE(services.script().fileRequests().size(), 1);
    const Interaction::FileRequest request = services.script().fileRequests().at(0);
    QCOMPARE(request.title, QStringLiteral("バックアップ"));
    QCOMPARE(request.filter, QStringLiteral("バックアップファイル(*.GBK)|*.GBK"));
    QCOMPARE(request.defaultSuffix, QStringLiteral("GBK"));
    QCOMPARE(request.folder, services.settings().BACKUPPath);
    QCOMPARE(request.fileName, name);
    QVERIFY(request.confirmOverwrite);

    QCOMPARE(services.runner.calls.size(), 1);
    const RecordingRunner::Call call = services.runner.calls.at(0);
    QCOMPARE(call.program, gbak.program());
    // The first four arguments are fixed and compared exactly. The fifth is the scratch file,
    // whose ending cannot be foreseen, so it is checked by its start alone.
    QCOMPARE(call.arguments.mid(0, 4), QStringList({QStringLiteral("-b"), QStringLiteral("-user"),
                                                    QStringLiteral("SYSDBA"), services.db().database()}));
    // gbak writes beside the chosen file; the file is replaced only by a finished backup.
    QCOMPARE(call.arguments.size(), 5);
    QVERIFY2(call.arguments.at(4).startsWith(file + DatabaseBackup::BackupInfix),
             qPrintable(call.arguments.at(4)));
    QCOMPARE(call.environment.value(QStringLiteral("ISC_PASSWORD")), QStringLiteral("masterkey"));
    QCOMPARE(call.environment.value(QStringLiteral("ISC_USER")), QStringLiteral("SYSDBA"));
    // Makes gbak read file names as UTF-8 whatever the desktop's locale is;
    // worksUnderALocaleWithoutUtf8 relies on this.
    QCOMPARE(call.environment.value(QStringLiteral("LC_ALL")), QStringLiteral("C.UTF-8"));
    // The limit follows the database's size.
    QCOMPARE(call.timeLimit, DatabaseBackup::timeLimitFor(DatabaseBackup::databaseBytes(services.db())));

    // gbak's own process: the password is in its environment, never on its command line, and
    // never in the program's environment.
    QVERIFY(seenWhileHeld);
    // An empty list would pass this loop without checking anything, which is why seenWhileHeld is
    // verified first.
    for (const RecordingRunner::Seen &child : std::as_const(services.runner.children)) {
        // The stand-in while it held, gbak itself after.
        QVERIFY2(child.program == gbak.program() || child.program == systemGbak(), qPrintable(child.program));
        // The command line names the scratch file, and that name begins with the chosen one.
        // Searching for the chosen path therefore succeeds, once it is encoded to bytes as the
        // system keeps it.
        QVERIFY(child.commandLine.contains(QFile::encodeName(file)));
        QVERIFY(!child.commandLine.contains("masterkey"));
        // The entries are separated by zero bytes. Splitting there compares whole entries, so a
        // longer password that merely starts the same would not match.
        QVERIFY(child.environment.split('\0').contains("ISC_PASSWORD=masterkey"));
    }
    QVERIFY(!services.runner.passwordInOwnEnvironment);
    QVERIFY(!qEnvironmentVariableIsSet("ISC_PASSWORD"));
    QVERIFY(!enabledWhileRunning.isEmpty());
    QVERIFY(!enabledWhileRunning.contains(true));
    QVERIFY(dialog.isEnabled());

    QCOMPARE(services.base.progressCaptions, QStringList(QStringLiteral("データベースバックアップ中．．．")));
    // Back at zero means that each progress window opened was closed again. The failing tests
    // check it as well, since an early return could easily leave one open.
    QCOMPARE(services.base.progressDepth, 0);
    QCOMPARE(services.script().messageTexts(), QStringList(kDone));
    QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Information);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(services.db().isConnected());
    // The completion message alone proves little, so the file itself is put to the test.
    QVERIFY(BackupTestHelpers::isRestorable(file, services.base.database.folder()));
    // Every record and the administrator password: for the owner only.
    QCOMPARE(TestEnvironment::permissionBits(file), 0600);
    // The scratch file has become the target; no second copy may stay beside it.
    QCOMPARE(scratchFiles(services.settings().BACKUPPath), QStringList());
}

// An empty answer stands for closing the save dialog. Nothing may follow from it: no process, no
// progress window and no message.
void TestBackup::manualBackupCancelled()
{
    RunnerServices services;
    services.script().answerFile(QString());
    TF_backup dialog(services, services.mainWidget());
    dialog.MANUAL_BACKUP_EXE();
    QCOMPARE(services.script().fileRequests().size(), 1);
    QVERIFY(services.runner.calls.isEmpty());
    QVERIFY(services.script().messages().isEmpty());
    QVERIFY(services.base.progressCaptions.isEmpty());
    // Rejected is also the value a QDialog starts with, so this shows that the dialog was not
    // accepted.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Two kinds of failure, each with and without a file already at the target. In all four rows
// fileKept equals fileExisted: a failed backup leaves the target as it found it.
void TestBackup::failedBackupIsReported_data()
{
    QTest::addColumn<bool>("fakeTool");
    QTest::addColumn<bool>("fileExisted");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("fileKept");

    // Real gbak cannot open the database: it never touches the output file.
    QTest::newRow("missing database, new file") << false << false << QStringLiteral("gbak: ERROR") << false;
    QTest::newRow("missing database, existing file")
        << false << true << QStringLiteral("gbak: ERROR") << true;
    // A tool that wrote part of its file and then failed: the part is no backup, and the
    // earlier backup stays as it was.
    QTest::newRow("broken off, new file")
        << true << false << QStringLiteral("Unexpected end of media") << false;
    QTest::newRow("broken off, existing file")
        << true << true << QStringLiteral("Unexpected end of media") << true;
}

void TestBackup::failedBackupIsReported()
{
    QFETCH(bool, fakeTool);
    QFETCH(bool, fileExisted);
    QFETCH(QString, cause);
    QFETCH(bool, fileKept);

    RunnerServices services;
    QTemporaryDir tools;
    if (fakeTool) {
        const QString tool = tools.filePath(QStringLiteral("gbak"));
        // The loop runs through all arguments and leaves the last one in $last, which is the
        // scratch path. The script writes nine bytes there, sends the cause to stderr and exits
        // with 1. Nine bytes are enough to show that a part is neither kept nor moved over the
        // target.
        writeFile(tool,
                  "#!/bin/sh\nfor last; do :; done\nprintf 'GBAK-PART' > \"$last\"\n"
                  "echo 'gbak: ERROR:Unexpected end of media' >&2\nexit 1\n",
                  kExecutable);
        services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, tool);
    } else {
        // The real gbak is used here and fails by itself, because the database it is told to open
        // does not exist.
        services.db().setDatabase(services.base.database.folder() + QStringLiteral("/MISSING.FDB"));
    }
    const QString file = services.base.database.folder() + QStringLiteral("/out.GBK");
    const QByteArray earlier = "an earlier backup the user chose to overwrite";
    if (fileExisted)
        writeFile(file, earlier);
    services.script().answerFile(file);

    TF_backup dialog(services, services.mainWidget());
    // Rules out a missing tool, which would bring a different message and no attempt at all.
    QVERIFY(dialog.isReady());
    dialog.MANUAL_BACKUP_EXE();

    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(kFailed), qPrintable(texts.at(0)));
    QVERIFY2(texts.at(0).contains(cause), qPrintable(texts.at(0)));
    QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Error);
    QVERIFY(!texts.contains(kDone));
    QCOMPARE(QFileInfo::exists(file), fileKept);
    if (fileKept)
        QCOMPARE(readFile(file), earlier);
    // Scratch files lie beside their target, so the folder to search is the one that holds
    // out.GBK.
    QCOMPARE(scratchFiles(services.base.database.folder()), QStringList());
    QCOMPARE(services.base.progressDepth, 0);
    QVERIFY(dialog.isEnabled());
}

// The start itself fails here, so there is no exit code and no output to report. The message takes
// another form: a fixed word and the system's error number.
void TestBackup::toolThatCannotStart()
{
    RunnerServices services;
    QTemporaryDir tools;
    const QString tool = tools.filePath(QStringLiteral("gbak"));
    // The literal is split because a hex escape swallows every hex digit that follows: "\x7fELF"
    // would read the E as part of the number. One byte and the ten of "ELF broken" make the 11
    // given as length. The file is marked executable and has the ELF signature, but no valid
    // header behind it, so the system refuses to run it.
    writeFile(tool,
              QByteArray("\x7f"
                         "ELF broken",
                         11),
              kExecutable);
    services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, tool);
    const QString file = services.base.database.folder() + QStringLiteral("/out.GBK");
    services.script().answerFile(file);

    TF_backup dialog(services, services.mainWidget());
    dialog.MANUAL_BACKUP_EXE();
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(QStringLiteral("Exec Error")), qPrintable(texts.at(0)));
    bool isNumber = false;
    // "Exec Error" has ten characters, so mid(10) leaves what follows. For a text of "Exec Error
    // 8" this gives 8, as toInt skips the space. A rest that is no number gives 0 and fails the
    // check.
    QVERIFY(texts.at(0).mid(10).toInt(&isNumber) > 0 && isNumber);
    // Accepted although no backup was made: the dialog closes the same way once the attempt is
    // over, unlike after a cancelled save dialog.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.isEnabled());
    QCOMPARE(services.base.progressDepth, 0);
    QVERIFY(!QFileInfo::exists(file));
}

// Rows that are not asked must find the tool silently; in the others the search fails, and the
// user either picks gbak or cancels. The value of pick matters only where asked is true.
void TestBackup::toolLocation_data()
{
    QTest::addColumn<QString>("stored"); // GBAKPath; "<missing>" names a file that does not exist
    QTest::addColumn<bool>("emptyPath"); // nothing on PATH
    QTest::addColumn<bool>("pick");      // the user picks the system's gbak in the open dialog
    QTest::addColumn<bool>("asked");

    QTest::newRow("on PATH") << QString() << false << false << false;
    // PATH is emptied here, so the stored path alone must do. The row needs gbak installed at
    // exactly this place.
    QTest::newRow("stored and present") << QStringLiteral("/usr/bin/gbak") << true << false << false;
    // The stored path is tried alone: gbak on PATH does not help.
    QTest::newRow("stored but gone, cancelled") << QStringLiteral("<missing>") << false << false << true;
    QTest::newRow("stored but gone, picked") << QStringLiteral("<missing>") << false << true << true;
    QTest::newRow("nowhere, cancelled") << QString() << true << false << true;
    QTest::newRow("nowhere, picked") << QString() << true << true << true;
}

void TestBackup::toolLocation()
{
    QFETCH(QString, stored);
    QFETCH(bool, emptyPath);
    QFETCH(bool, pick);
    QFETCH(bool, asked);

    // Looked up before PATH is replaced below; afterwards the search would find nothing.
    const QString gbak = systemGbak();
    RunnerServices services;
    // Serves twice: as a PATH without programs, and as the parent of a gbak path that surely does
    // not exist.
    QTemporaryDir empty;
    // Optional, so that PATH is changed only in the rows that want it. Being declared after the
    // folder, it is destroyed before the folder is.
    std::optional<PathOverride> path;
    if (emptyPath)
        path.emplace(empty.path());
    // The marker is replaced by a real path, since the folder's name is known only at run time.
    // The expectations below then use the same path.
    if (stored == QStringLiteral("<missing>"))
        stored = empty.filePath(QStringLiteral("firebird/bin/gbak"));
    if (!stored.isEmpty())
        services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, stored);
    // The question comes while the dialog is being built, so the answer has to be ready before
    // that.
    if (asked)
        services.script().answerFile(pick ? gbak : QString());

    TF_backup dialog(services, services.mainWidget());

    // Not asked: the stored path if there is one, otherwise gbak from PATH. Asked: the picked
    // gbak, or nothing after a cancel. For "stored but gone, cancelled" this gives an empty path,
    // and the dialog is then not ready.
    const QString expectedTool = !asked ? (stored.isEmpty() ? gbak : stored) : pick ? gbak : QString();
    QCOMPARE(dialog.toolPath(), expectedTool);
    QCOMPARE(dialog.isReady(), !expectedTool.isEmpty());
    QVERIFY(dialog.BitBtn1->isEnabled());
    if (!asked) {
        QVERIFY(services.script().messages().isEmpty());
        QVERIFY(services.script().fileRequests().isEmpty());
        return;
    }
    // The warning, then at once the open dialog.
    QCOMPARE(services.script().messages().at(0).text, kMissing);
    QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Warning);
    QCOMPARE(services.script().fileRequests().size(), 1);
    QCOMPARE(services.script().fileRequests().at(0).title, QStringLiteral("gbakユーティリティの指定"));
    QVERIFY(services.script().fileRequests().at(0).mustExist);
    if (pick) {
        QCOMPARE(services.script().messages().size(), 1);
        QCOMPARE(services.store().readString(SettingsKeys::Path, SettingsKeys::GBAKPath), gbak);
        // A second store opened on the same file shows that the choice was written to disk and is
        // not merely held in memory by the first one.
        SettingsStore reread(services.store().fileName());
        QCOMPARE(reread.readString(SettingsKeys::Path, SettingsKeys::GBAKPath), gbak);
        return;
    }
    QCOMPARE(services.script().messageTexts(),
             QStringList({kMissing, QStringLiteral("バックアップできません。\r\n\r\n※") + stored +
                                        QStringLiteral("が見つかりません。")}));
    QCOMPARE(services.script().messages().at(1).icon, Interaction::Icon::Error);
    // Cancelling leaves the setting as it was, even when it names a tool that is gone.
    QCOMPARE(services.store().readString(SettingsKeys::Path, SettingsKeys::GBAKPath), stored);
    // The button stays as it is but does nothing.
    dialog.BitBtn1->click();
    dialog.AUTO_BACKUP_EXE();
    // Still one request and two messages, the same as before the click: neither way of starting a
    // backup asks or warns a second time.
    QCOMPARE(services.script().fileRequests().size(), 1);
    QCOMPARE(services.script().messages().size(), 2);
    QVERIFY(services.runner.calls.isEmpty());
}

// The next slot is the stored count plus one, or 1 when that would pass the maximum. From 5 comes
// 6, from 19 comes 20, and from 20 comes 1 instead of 21. With a maximum of 0 or below every count
// is past it, so slot 1 is used each time.
void TestBackup::automaticRing_data()
{
    // A QVariant can carry the three cases in one column: a number, a text that is no number, and
    // nothing at all.
    QTest::addColumn<QVariant>("stored"); // BackUpCount; invalid when missing
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("slot");

    // A missing count, like an unreadable one, behaves as if 1 had been stored, so the first
    // backup goes to slot 2.
    QTest::newRow("missing count") << QVariant() << 20 << 2;
    QTest::newRow("not an integer") << QVariant(QStringLiteral("abc")) << 20 << 2;
    QTest::newRow("middle") << QVariant(5) << 20 << 6;
    QTest::newRow("one below maximum") << QVariant(19) << 20 << 20;
    QTest::newRow("wrap at maximum") << QVariant(20) << 20 << 1;
    QTest::newRow("lowered maximum") << QVariant(12) << 10 << 1;
    QTest::newRow("maximum 0") << QVariant(1) << 0 << 1;
    QTest::newRow("maximum negative") << QVariant(7) << -3 << 1;
}

void TestBackup::automaticRing()
{
    QFETCH(QVariant, stored);
    QFETCH(int, maximum);
    QFETCH(int, slot);

    RunnerServices services;
    const QString folder = services.settings().BACKUPPath;
    QVERIFY(QDir().mkpath(folder));
    // The type decides how the value is written: a number as such, "abc" as text, and for an
    // invalid QVariant nothing, so the key stays absent.
    if (stored.typeId() == QMetaType::Int)
        services.store().writeInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, stored.toInt());
    else if (stored.isValid())
        services.store().writeString(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, stored.toString());
    services.base.copies.BackUpCountMax = maximum;

    TF_backup dialog(services, services.mainWidget());
    // True only says that the backup succeeded; which slot it went to is found from the files and
    // the count below.
    QVERIFY(dialog.AUTO_BACKUP_EXE());

    const QString file = folder + QStringLiteral("/auto%1.gbk").arg(slot);
    // The backup, then its trial restore (the database is small).
    QCOMPARE(services.runner.calls.size(), 2);
    // With -c gbak builds a database from a backup file, so the second call reads back what the
    // first has written.
    QCOMPARE(services.runner.calls.at(1).arguments.at(0), QStringLiteral("-c"));
    const RecordingRunner::Call call = services.runner.calls.at(0);
    QCOMPARE(call.program, systemGbak());
    QCOMPARE(call.arguments.mid(0, 4), QStringList({QStringLiteral("-b"), QStringLiteral("-user"),
                                                    QStringLiteral("SYSDBA"), services.db().database()}));
    QVERIFY(call.arguments.at(4).startsWith(file + DatabaseBackup::BackupInfix));
    QCOMPARE(call.environment.value(QStringLiteral("ISC_PASSWORD")), QStringLiteral("masterkey"));
    QVERIFY(!qEnvironmentVariableIsSet("ISC_PASSWORD"));
    // The count names the slot just written, not the next one.
    QCOMPARE(services.store().readIntOptional(SettingsKeys::Kankyo, SettingsKeys::BackUpCount),
             std::optional(slot));
    QVERIFY(services.script().messages().isEmpty());
    // Waited for under the progress window.
    QCOMPARE(services.base.progressCaptions, QStringList(QStringLiteral("データベースバックアップ中．．．")));
    QCOMPARE(services.base.progressDepth, 0);

    // The slot's file is written with its checksum, and only that one.
    QVERIFY(BackupTestHelpers::isRestorable(file, services.base.database.folder()));
    // The list comes sorted by name, so "auto6.gbk" stands before "auto6.gbk.sha256". Being an
    // exact comparison, it also rules out a second slot and a leftover from the trial restore in
    // this folder.
    QCOMPARE(
        QDir(folder).entryList(QDir::Files),
        QStringList({QFileInfo(file).fileName(), QFileInfo(file).fileName() + QStringLiteral(".sha256")}));
}

// The same ring, entered through ExitBackup::run and taken twice in a row. No count is stored at
// first, so the slots are 2 and then 3.
void TestBackup::automaticBackupAtExit()
{
    RunnerServices services;
    BackupTestHelpers::seed(services.db().database());
    // Taken before the backup and compared with a database restored from it, so that lost or
    // changed content is noticed and not just an unreadable file.
    const QMap<QString, QStringList> before = BackupTestHelpers::snapshot(services.db().database());
    const QString folder = services.settings().BACKUPPath;
    QVERIFY(QDir().mkpath(folder));
    // Placed in the slot that comes next, to show that a successful backup does replace what was
    // there.
    writeFile(folder + QStringLiteral("/auto2.gbk"), "the slot's older backup");

    QVERIFY(ExitBackup::run(services));
    QVERIFY(services.script().dialogTitles().isEmpty());
    QCOMPARE(services.store().readIntOptional(SettingsKeys::Kankyo, SettingsKeys::BackUpCount),
             std::optional(2));
    const QString file = folder + QStringLiteral("/auto2.gbk");
    // A missing file would pass this too; the restore that follows settles that the file is there
    // and complete.
    QVERIFY(readFile(file) != "the slot's older backup");

    // The file holds the whole database.
    const QString copy = services.base.database.folder() + QStringLiteral("/FROMAUTO.FDB");
    QString output;
    QVERIFY2(BackupTestHelpers::runTool(systemGbak(), {QStringLiteral("-c"), file, copy}, &output),
             qPrintable(output));
    QCOMPARE(BackupTestHelpers::snapshot(copy), before);

    // The next exit takes the next slot.
    QVERIFY(ExitBackup::run(services));
    QCOMPARE(services.store().readIntOptional(SettingsKeys::Kankyo, SettingsKeys::BackUpCount),
             std::optional(3));
    QVERIFY(BackupTestHelpers::isRestorable(folder + QStringLiteral("/auto3.gbk"),
                                            services.base.database.folder()));
}

// Without a connection the exit skips the backup before anything is started. The count is not even
// created, so the next exit begins where this one would have.
void TestBackup::automaticBackupWithoutConnection()
{
    RunnerServices services;
    QVERIFY(QDir().mkpath(services.settings().BACKUPPath));
    services.db().disconnect();
    QVERIFY(!ExitBackup::run(services));
    QVERIFY(services.runner.calls.isEmpty());
    QVERIFY(!services.store().contains(SettingsKeys::Kankyo, SettingsKeys::BackUpCount));
}

void TestBackup::missingBackupFolder_data()
{
    QTest::addColumn<bool>("countStored");
    QTest::newRow("count stored") << true;
    QTest::newRow("no count") << false;
}

// The folder is not created on the user's behalf: the backup is refused with a message, before
// gbak starts.
void TestBackup::missingBackupFolder()
{
    QFETCH(bool, countStored);
    RunnerServices services;
    services.base.copies.BACKUPPath = services.base.database.folder() + QStringLiteral("/no/such/folder");
    if (countStored)
        services.store().writeInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, 5);

    TF_backup dialog(services, services.mainWidget());
    QVERIFY(!dialog.AUTO_BACKUP_EXE());

    QCOMPARE(services.script().messageTexts(), QStringList(kNoFolder));
    QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Error);
    QVERIFY(services.runner.calls.isEmpty());
    // An optional keeps "no such key" apart from any stored number. The count stays 5 where it was
    // stored and stays absent where it was not.
    QCOMPARE(services.store().readIntOptional(SettingsKeys::Kankyo, SettingsKeys::BackUpCount),
             countStored ? std::optional(5) : std::nullopt);
    QVERIFY(!QFileInfo::exists(services.settings().BACKUPPath));
}

void TestBackup::automaticBackupWithoutTool_data()
{
    QTest::addColumn<bool>("stored"); // GBAKPath names a gbak that is gone (else none on PATH)
    QTest::addColumn<bool>("unattended");
    QTest::newRow("none on PATH") << false << false;
    QTest::newRow("stored one gone") << true << false;
    QTest::newRow("none, on a logout") << false << true;
}

// At exit a missing gbak must not hold the user up with questions. It goes to the failure log in
// each of the three rows, and the next start reports it.
void TestBackup::automaticBackupWithoutTool()
{
    QFETCH(bool, stored);
    QFETCH(bool, unattended);
    // The log does not belong to this RunnerServices. One left by an earlier test would make the
    // check for its existence pass for the wrong reason. There may be none, so the result is
    // ignored.
    QFile::remove(BackupFailureLog::path());
    RunnerServices services;
    QVERIFY(QDir().mkpath(services.settings().BACKUPPath));
    QTemporaryDir empty;
    // Stays in force until the end of the test. In the row with a stored path it changes nothing
    // for the outcome, since that path is tried alone.
    PathOverride path(empty.path());
    const QString gone = empty.filePath(QStringLiteral("firebird/bin/gbak"));
    if (stored)
        services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, gone);
    services.script().setUnattended(unattended);

    // Nothing is scripted: the exit asks nothing, not even where gbak is.
    QVERIFY(!ExitBackup::run(services));
    QVERIFY(services.script().messages().isEmpty());
    QVERIFY(services.script().fileRequests().isEmpty());
    QVERIFY(services.script().dialogTitles().isEmpty());
    // A question that no answer was scripted for would show up here instead of passing unnoticed.
    QVERIFY(services.script().unexpected().isEmpty());
    QVERIFY(services.base.progressCaptions.isEmpty());
    QVERIFY(services.runner.calls.isEmpty());
    QVERIFY(!services.store().contains(SettingsKeys::Kankyo, SettingsKeys::BackUpCount));
    QCOMPARE(services.store().readString(SettingsKeys::Path, SettingsKeys::GBAKPath),
             stored ? gone : QString());
    QVERIFY(QDir(services.settings().BACKUPPath).isEmpty());

    // The failure waits for the next start, which tells the user once.
    QVERIFY(QFileInfo::exists(BackupFailureLog::path()));
    // From here the same services play the next start of the program, with the user present. No
    // message has been recorded yet, so the counts below begin at zero.
    services.script().setUnattended(false);
    ExitBackup::showFailuresOfLastExit(services);
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(QStringLiteral("前回の終了時の自動バックアップに失敗していました。")),
             qPrintable(texts.at(0)));
    // With a stored path the text names that path, so the user can see which setting is out of
    // date. Without one there is no path to name, only the utility.
    const QString expected =
        stored
            ? QStringLiteral("※") + gone + QStringLiteral("が見つかりません。")
            : QStringLiteral("※データベースをバックアップするためのユーティリティ「gbak」が見つかりません。");
    QVERIFY2(texts.at(0).contains(expected), qPrintable(texts.at(0)));
    QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Error);
    // Showing the failure also uses it up: the second call adds nothing, and the count stays at 1.
    ExitBackup::showFailuresOfLastExit(services);
    QCOMPARE(services.script().messages().size(), 1);
}

void TestBackup::killedBackupKeepsThePreviousFile_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::newRow("manual") << false;
    QTest::newRow("automatic") << true;
}

// A killed gbak cannot tidy up or report anything, so keeping the old file and removing the part
// is left to the program. Both ways of starting a backup must manage it.
void TestBackup::killedBackupKeepsThePreviousFile()
{
    QFETCH(bool, automatic);
    RunnerServices services;
    // gbak has written the start of its file and waits there until it is killed.
    ToolStandIn gbak;
    gbak.writePart("GBAK-PART");
    gbak.holdAtStart();
    QVERIFY(gbak.isValid());
    services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, gbak.program());
    const QString folder = services.settings().BACKUPPath;
    QVERIFY(QDir().mkpath(folder));
    // No count is stored, so the automatic backup aims at slot 2. The earlier file must lie
    // exactly there, or the test would protect a file that nobody wants to replace.
    const QString file = folder + (automatic ? QStringLiteral("/auto2.gbk") : QStringLiteral("/manual.GBK"));
    const QByteArray earlier = "the backup of yesterday";
    writeFile(file, earlier);
    if (!automatic)
        services.script().answerFile(file);

    // SIGKILL (the power cut, kill -9) once gbak has begun to write its file.
    qint64 killed = 0;
    // Waits for three things before it strikes: gbak is held, its scratch file is there, and the
    // file is not empty. A kill before that would say nothing about a half-written backup. The
    // test on killed keeps a later poll from sending the signal to a process that is already gone.
    services.runner.onPoll = [&] {
        const QStringList parts = scratchFiles(folder);
        if (killed == 0 && gbak.isHeld() && !parts.isEmpty() &&
            QFileInfo(folder + QLatin1Char('/') + parts.first()).size() > 0) {
            killed = gbak.heldPid();
            ::kill(pid_t(killed), SIGKILL);
        }
    };
    TF_backup dialog(services, services.mainWidget());
    if (automatic)
        QVERIFY(!dialog.AUTO_BACKUP_EXE());
    else
        dialog.MANUAL_BACKUP_EXE();

    // Without this, a run that failed for some other reason before the kill would look just the
    // same.
    QVERIFY(killed != 0);
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(kFailed), qPrintable(texts.at(0)));
    QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Error);
    QCOMPARE(readFile(file), earlier);
    QCOMPARE(scratchFiles(folder), QStringList());
    // Holds for the automatic backup because it failed, and for the manual one because it has no
    // part in the ring.
    QVERIFY(!services.store().contains(SettingsKeys::Kankyo, SettingsKeys::BackUpCount));
}

void TestBackup::fullDiskKeepsThePreviousFile()
{
    // Smaller than the backup of the seeded database, larger than the earlier backup.
    SmallFileSystem disk(96);
    // Mounting needs rights that an ordinary test run may lack; the test is then reported as
    // skipped, not as passed.
    if (!disk.isMounted())
        QSKIP("cannot mount a small tmpfs here (needs root)");
    RunnerServices services;
    // The larger seed is what makes the backup outgrow the disk.
    BackupTestHelpers::seed(services.db().database(), 3000);
    // The target lies on the small disk and so does the scratch file beside it. It is the scratch
    // file that runs out of room, while the earlier backup is not written to.
    const QString file = disk.filePath(QStringLiteral("cards.GBK"));
    const QByteArray earlier = "the backup of yesterday";
    writeFile(file, earlier);
    services.script().answerFile(file);

    TF_backup dialog(services, services.mainWidget());
    dialog.MANUAL_BACKUP_EXE();

    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(kFailed), qPrintable(texts.at(0)));
    QCOMPARE(readFile(file), earlier);
    // The part must be gone too; left behind, it would keep the disk full for the next attempt.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList(QStringLiteral("cards.GBK")));
}

// The limit has to stop a gbak that hangs, with the same outcome as any other failure: a message,
// the old file kept and no scratch file left.
void TestBackup::toolPastItsTimeLimitIsEnded()
{
    RunnerServices services;
    // A gbak that has begun its file and then does not get on.
    ToolStandIn gbak;
    gbak.writePart("GBAK-PART");
    gbak.holdAtStart();
    QVERIFY(gbak.isValid());
    services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, gbak.program());
    const QString file = services.base.database.folder() + QStringLiteral("/out.GBK");
    const QByteArray earlier = "the backup of yesterday";
    writeFile(file, earlier);
    services.script().answerFile(file);
    // The real limit is half an hour; the test gives gbak a moment only, and the limit is
    // seen once gbak surely waits.
    services.runner.timeLimitOverride = std::chrono::milliseconds(1);
    bool heldAtTheLimit = false;
    // Blocks the runner inside its poll until gbak is held, for a minute at most. By then the one
    // millisecond is long over, so the limit always meets a process that has written its part.
    // Without this wait gbak could be stopped before it had done anything.
    services.runner.onPoll = [&] { heldAtTheLimit = QTest::qWaitFor([&] { return gbak.isHeld(); }, 60000); };

    TF_backup dialog(services, services.mainWidget());
    dialog.MANUAL_BACKUP_EXE();
    QVERIFY(heldAtTheLimit);

    QCOMPARE(services.runner.calls.size(), 1);
    // The recorded call holds the limit that the backup asked for, not the one millisecond put in
    // its place.
    QCOMPARE(services.runner.calls.at(0).timeLimit,
             DatabaseBackup::timeLimitFor(DatabaseBackup::databaseBytes(services.db())));
    QCOMPARE(services.script().messageTexts(),
             QStringList(kFailed + QStringLiteral("処理が制限時間内に終わらなかったため中止しました。")));
    QCOMPARE(readFile(file), earlier);
    // gbak itself is gone, asked to end rather than killed.
    QCOMPARE(services.runner.runningPid(), gbak.heldPid());
    // An ended process that nobody has waited for still has its entry in /proc. The missing entry
    // shows that the child was also collected.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1/cmdline").arg(services.runner.runningPid())));
    // SIGKILL cannot be caught, so it could never appear in this list. One SIGTERM shows that gbak
    // was asked and had the chance to end by itself.
    QCOMPARE(gbak.signalsReceived(), QList<int>{SIGTERM});
    QCOMPARE(scratchFiles(services.base.database.folder()), QStringList());
}

// Both the folder and the file name are Japanese here. If gbak took over the C locale from the
// program, it could not be relied on to handle such a path.
void TestBackup::worksUnderALocaleWithoutUtf8()
{
    // A desktop whose locale is C (or a Japanese one that is not installed) and the default
    // backup folder, "…/クロックログ/backup".
    RunnerServices services;
    services.base.copies.BACKUPPath = SettingsDefaults::backupPath();
    QVERIFY(services.settings().BACKUPPath.contains(QStringLiteral("クロックログ")));
    QVERIFY(QDir().mkpath(services.settings().BACKUPPath));
    const QString file = services.settings().BACKUPPath + QStringLiteral("/勤怠.GBK");
    services.script().answerFile(file);

    {
        // An unset variable and an empty one both come back empty. For LC_ALL the guard below
        // unsets it in either case, which means the same to the locale functions.
        const QByteArray oldAll = qgetenv("LC_ALL");
        const QByteArray oldLang = qgetenv("LANG");
        qputenv("LC_ALL", "C");
        qputenv("LANG", "C");
        // Puts the environment back even when a check leaves the test early; later tests would
        // otherwise run under the C locale. The dialog is declared after the guard, so it is
        // destroyed while the C locale is still set.
        const auto restore = qScopeGuard([&] {
            qputenv("LANG", oldLang);
            if (oldAll.isEmpty())
                qunsetenv("LC_ALL");
            else
                qputenv("LC_ALL", oldAll);
        });
        TF_backup dialog(services, services.mainWidget());
        dialog.MANUAL_BACKUP_EXE();
    }

    QCOMPARE(services.script().messageTexts(), QStringList(kDone));
    // Runs after the block, with the old locale back, so the check itself does not depend on how
    // the backup coped with C.
    QVERIFY(BackupTestHelpers::isRestorable(file, services.base.database.folder()));
    // The file lies in the default folder and not in this test's database folder, so the test
    // removes it itself.
    QVERIFY(QFile::remove(file));
}

void TestBackup::automaticBackupFailureIsReported_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("exit from the menu") << false;
    QTest::newRow("exit on a logout") << true;
}

// One failure seen from two sides: with a user present it is shown at once and not logged, during
// a logout it is logged and shown at the next start.
void TestBackup::automaticBackupFailureIsReported()
{
    QFETCH(bool, unattended);
    QFile::remove(BackupFailureLog::path());
    RunnerServices services;
    const QString folder = services.settings().BACKUPPath;
    QVERIFY(QDir().mkpath(folder));
    // A count of 4 makes slot 5 the next one, which is why the older backup is put into auto5.gbk.
    services.store().writeInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, 4);
    writeFile(folder + QStringLiteral("/auto5.gbk"), "the slot's older backup");
    // gbak cannot open the database.
    services.db().setDatabase(services.base.database.folder() + QStringLiteral("/MISSING.FDB"));
    services.script().setUnattended(unattended);

    TF_backup dialog(services, services.mainWidget());
    QVERIFY(!dialog.AUTO_BACKUP_EXE());

    // The ring stays where the last written backup is; the slot's file is untouched.
    QCOMPARE(services.store().readIntOptional(SettingsKeys::Kankyo, SettingsKeys::BackUpCount),
             std::optional(4));
    QCOMPARE(readFile(folder + QStringLiteral("/auto5.gbk")), QByteArray("the slot's older backup"));
    QCOMPARE(scratchFiles(folder), QStringList());
    if (!unattended) {
        const QStringList texts = services.script().messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).startsWith(kFailed), qPrintable(texts.at(0)));
        QVERIFY(texts.at(0).contains(QStringLiteral("gbak: ERROR")));
        // The message names the slot's file, the one the user knows, and not only the scratch file
        // gbak was given.
        QVERIFY(texts.at(0).contains(folder + QStringLiteral("/auto5.gbk")));
        QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Error);
        // What the user has already seen must not be told again at the next start.
        QVERIFY(!QFileInfo::exists(BackupFailureLog::path()));
        return;
    }
    // Nobody sees a box during a logout: the failure waits for the next start.
    QVERIFY(services.script().messages().isEmpty());
    QVERIFY(QFileInfo::exists(BackupFailureLog::path()));
    // The log is for its owner alone, as the backup files are.
    QCOMPARE(TestEnvironment::permissionBits(BackupFailureLog::path()), 0600);
    services.script().setUnattended(false);
    ExitBackup::showFailuresOfLastExit(services);
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(QStringLiteral("前回の終了時の自動バックアップに失敗していました。")),
             qPrintable(texts.at(0)));
    // The heading comes first and the original message follows within the same text, hence
    // contains and not startsWith.
    QVERIFY(texts.at(0).contains(kFailed));
    QVERIFY(texts.at(0).contains(QStringLiteral("gbak: ERROR")));
    QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Error);
    // Once.
    ExitBackup::showFailuresOfLastExit(services);
    QCOMPARE(services.script().messages().size(), 1);
}

// Each backup also clears its folder of scratch files that other runs have left. What tells a dead
// one from a live one is the lock, not the age or the name.
void TestBackup::abandonedScratchFilesAreRemoved()
{
    RunnerServices services;
    const QString folder = services.settings().BACKUPPath;
    QVERIFY(QDir().mkpath(folder));
    // Left by a backup that was killed, and one that another process is writing now.
    const QString abandoned =
        folder + QStringLiteral("/auto7.gbk") + DatabaseBackup::BackupInfix + QStringLiteral("Ab12Cd");
    const QString busy =
        folder + QStringLiteral("/auto8.gbk") + DatabaseBackup::BackupInfix + QStringLiteral("Ef34Gh");
    writeFile(abandoned, "half a backup");
    writeFile(busy, "a backup being written");
    // A lock from flock belongs to the open file, not to the process, so this second handle
    // conflicts with others even inside one program and can play the other process. It has to stay
    // open until the end, since closing it would drop the lock.
    QFile held(busy);
    QVERIFY(held.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(held.handle(), LOCK_SH), 0);

    // A third name, different from both leftovers: the clearing covers the folder and not just the
    // target's own scratch files.
    services.script().answerFile(folder + QStringLiteral("/new.GBK"));
    TF_backup dialog(services, services.mainWidget());
    dialog.MANUAL_BACKUP_EXE();

    QCOMPARE(services.script().messageTexts(), QStringList(kDone));
    QVERIFY(!QFileInfo::exists(abandoned));
    QCOMPARE(readFile(busy), QByteArray("a backup being written"));
}

// Moving a finished backup over a pipe would replace the pipe with a plain file, so such a target
// is refused before gbak is started.
void TestBackup::targetThatIsNotARegularFile()
{
    RunnerServices services;
    const QString fifo = services.base.database.folder() + QStringLiteral("/pipe.GBK");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    services.script().answerFile(fifo);

    TF_backup dialog(services, services.mainWidget());
    dialog.MANUAL_BACKUP_EXE();

    QVERIFY(services.runner.calls.isEmpty());
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(kFailed), qPrintable(texts.at(0)));
    QVERIFY2(texts.at(0).contains(QStringLiteral("通常のファイルではない")), qPrintable(texts.at(0)));
    // Still there and still no regular file: the refusal has left the pipe as it was.
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    // Asks the class below the dialog directly, because the dialog shows only the text. The result
    // also says that the trouble lay with the file and not with gbak.
    const DatabaseBackup::Result result =
        DatabaseBackup(services.runner, systemGbak(), services.db()).backup(fifo, {});
    QVERIFY(!result.ok);
    QVERIFY(result.fileProblem);
}

// Supplies main with the application object that the dialogs need. The class is declared in a
// .cpp, so moc's output for it has to be included after it.
QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
