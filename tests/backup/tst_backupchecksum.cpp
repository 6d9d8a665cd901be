/*
 * Checks the checksum beside a backup from end to end: backups are taken through the backup
 * dialog, clocklogctl or gbak itself, damaged or cut short on disk, then offered to
 * BackupChecksum, the restore dialog or the command line. A dialog test first queues its answers
 * in services.script(), runs the dialog, then reads back the messages shown and the tool calls
 * recorded by the runner. Two of the exit backup tests point the settings at a small shell script
 * in gbak's place, to force an early end or a hang. Tests that need a database build their own, so
 * none leans on another's rows.
 */
#include "backuptesthelpers.h"
#include "ctlrun.h"
#include "runnerservices.h"

#include "backupchecksum.h"
#include "clocklogctl.h"
#include "databasebackup.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "tf_backup.h"
#include "tf_restore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Each backup the program writes gets a SHA-256 checksum beside it; a restore verifies it and
// refuses a backup that changed since (gbak itself restores many a damaged backup without a
// word), restores one without a checksum as before with a note. The exit backup also checks
// that what gbak wrote is whole before it takes its slot, can be cancelled, and its time limit
// follows the database's size.
namespace {

// A file that cannot be opened gives the same empty array as an empty file. Callers compare with
// contents that are not empty or check the size, so a missing file still shows up as a failure.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The Qt Test macros return from this helper only: when one fails, the test is marked as failed
// but its caller goes on running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// One bit of the middle of the file turned over, as a failing disk or a copy does.
void flipBit(const QString &path)
{
    // The length stays the same, so only the contents can give the damage away. For a file of 4096
    // bytes, byte 2048 changes, for instance from 0x41 to 0x51; a second call would turn it back.
    // The size check also stops a missing file, which reads as empty, before it is indexed.
    QByteArray bytes = readFile(path);
    QVERIFY(bytes.size() > 1024);
    bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x10);
    writeFile(path, bytes);
}

// A stand-in gbak that writes the first part of a real backup and says it succeeded.
QString truncatingGbak(const QString &folder, const QString &realBackup)
{
    // The loop over the arguments leaves the last one in $last, which is where gbak is told to
    // write. The script then copies 1000 bytes of the real backup there and exits with 0, so the
    // exit code alone cannot reveal the cut. The path stands in single quotes and must not contain
    // one itself.
    const QString tool = folder + QStringLiteral("/gbak");
    writeFile(tool, QStringLiteral("#!/bin/sh\nfor last; do :; done\nhead -c 1000 '%1' > \"$last\"\nexit 0\n")
                        .arg(realBackup)
                        .toUtf8());
    // Name and mode are those the tests of FirebirdTools accept: a file called gbak, executable,
    // and writable by its owner alone.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return tool;
}

} // namespace

class tst_BackupChecksum : public QObject
{
    Q_OBJECT

    QString manualBackup(RunnerServices &services, const QString &file)
    {
        // The answer has to be queued before the dialog runs, since the dialog takes it as the
        // file the user chose. The path is handed back so that a test can name the file and make
        // the backup in one statement.
        services.script().answerFile(file);
        TF_backup dialog(services, services.mainWidget());
        dialog.MANUAL_BACKUP_EXE();
        return file;
    }

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    // Takes two backups into the same file, with rows deleted in between so that their contents
    // differ. The digest of the first is computed here independently and kept, to be compared with
    // both checksum files.
    void backupsCarryTheirChecksum()
    {
        RunnerServices services;
        BackupTestHelpers::seed(services.db().database(), 200);
        const QString file =
            manualBackup(services, services.base.database.folder() + QStringLiteral("/copy.GBK"));
        QCOMPARE(services.script().messageTexts(),
                 QStringList(QStringLiteral("データベースのバックアップが完了しました。")));
        // In sha256sum's form, for the backup's own name.
        const QByteArray digest =
            QCryptographicHash::hash(readFile(file), QCryptographicHash::Sha256).toHex();
        // The digest, two spaces, the bare file name and a newline: the form sha256sum checks. The
        // name carries no folder, so the pair can be moved together and still be checked where it
        // lies.
        QCOMPARE(readFile(file + QStringLiteral(".sha256")), digest + "  copy.GBK\n");
        // On Unix, Qt reports the owner's bits a second time as the user's when the file belongs
        // to the running user. These four flags therefore mean mode 0600, with nothing for group
        // and others.
        QCOMPARE(QFile::permissions(file + QStringLiteral(".sha256")),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(BackupChecksum::verify(file), BackupChecksum::Verdict::Matches);
        QVERIFY(BackupChecksum::looksComplete(file));

        // The next backup into the same slot rewrites it.
        services.db().execute(QStringLiteral("DELETE FROM T_CLOCKLOG"));
        services.script().clear();
        manualBackup(services, file);
        QCOMPARE(BackupChecksum::verify(file), BackupChecksum::Verdict::Matches);
        // A checksum left over from the first backup would already fail the verification above;
        // this line shows in addition that the second backup really had other contents.
        QVERIFY(readFile(file + QStringLiteral(".sha256")) != digest + "  copy.GBK\n");
    }

    // Both rows take the same path up to the warning; the flag only decides whether it is answered
    // with Yes or No.
    void flippedBitIsRefusedInTheWindow_data()
    {
        QTest::addColumn<bool>("restoreAnyway");
        QTest::newRow("declined") << false;
        QTest::newRow("restored anyway") << true;
    }

    void flippedBitIsRefusedInTheWindow()
    {
        QFETCH(bool, restoreAnyway);
        RunnerServices services;
        const QString location = services.db().database();
        BackupTestHelpers::seed(location, 200);
        const QString file =
            manualBackup(services, services.base.database.folder() + QStringLiteral("/flip.GBK"));
        flipBit(file);
        QCOMPARE(BackupChecksum::verify(file), BackupChecksum::Verdict::Differs);
        // Removes one employee after the backup, so the database now differs from it. Without
        // this, a restore that ran in spite of the refusal could leave the same rows and go
        // unnoticed.
        services.db().execute(QStringLiteral("DELETE FROM T_SYAIN WHERE SYAIN_ID = 3"));
        const QMap<QString, QStringList> current = BackupTestHelpers::snapshot(location);

        services.script().clear();
        // Two answers are queued, one for the file dialog and one for the checksum warning. The
        // confirmation that follows after Yes needs none here; it is recorded under
        // standingQuestions().
        services.script().answerFile(file);
        services.script().answer(restoreAnyway ? Interaction::Yes : Interaction::No);
        TF_restore dialog(services, services.mainWidget());
        // Cleared once the dialog is built, so that the calls counted below come from RESTORE_EXE
        // alone.
        services.runner.calls.clear();
        dialog.RESTORE_EXE();

        const QList<ScriptedInteraction::Shown> shown = services.script().messages();
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.at(0).text.startsWith(TF_restore::ChecksumDiffers), qPrintable(shown.at(0).text));
        QCOMPARE(shown.at(0).icon, Interaction::Icon::Warning);
        // No holds the focus, so pressing Enter without reading does not restore a changed backup.
        QCOMPARE(shown.at(0).focused, Interaction::No);
        if (!restoreAnyway) {
            QCOMPARE(shown.size(), 1);
            QVERIFY(services.runner.calls.isEmpty());
            QCOMPARE(BackupTestHelpers::snapshot(location), current);
            return;
        }
        // Warned, then confirmed by date and size as any restore, then gbak ran.
        QCOMPARE(services.script().standingQuestions().size(), 1);
        // Only the start of gbak is checked, not its result, because the damaged file may or may
        // not restore.
        QVERIFY(!services.runner.calls.isEmpty());
    }

    void missingChecksumIsNoted()
    {
        RunnerServices services;
        const QString location = services.db().database();
        BackupTestHelpers::seed(location, 20);
        const QString file = services.base.database.folder() + QStringLiteral("/foreign.GBK");
        // gbak is run directly here, not through the program, so no checksum file is written
        // beside the backup.
        QVERIFY(BackupTestHelpers::runTool(QStandardPaths::findExecutable(QStringLiteral("gbak")),
                                           {QStringLiteral("-b"), location, file}));
        QCOMPARE(BackupChecksum::verify(file), BackupChecksum::Verdict::Missing);
        services.script().answerFile(file);
        TF_restore dialog(services, services.mainWidget());
        dialog.RESTORE_EXE();
        QCOMPARE(services.script().messageTexts(),
                 QStringList(QStringLiteral("データベースを復元しました。")));
        const QStringList asked = services.script().standingQuestions();
        QCOMPARE(asked.size(), 1);
        // The note is part of the one confirmation question, not a message of its own; the list of
        // messages above holds nothing but the success.
        QVERIFY2(asked.at(0).contains(TF_restore::NoChecksum), qPrintable(asked.at(0)));
    }

    // Takes a backup with one employee, flips a bit in it and empties the employee table. A
    // refused restore must leave that table at 0 rows; a restore that ran in spite of it could
    // bring the employee back.
    void clocklogctlRefusesAMismatch()
    {
        TestDatabase database;
        database.exec(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'kanri'"));
        database.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "kanri");
        const QStringList db{QStringLiteral("--db"), database.attendancePath()};
        const QString file = database.folder() + QStringLiteral("/ctl.gbk");
        QCOMPARE(ctl(db + QStringList{QStringLiteral("backup"), QStringLiteral("--out"), file}).code, 0);
        QCOMPARE(BackupChecksum::verify(file), BackupChecksum::Verdict::Matches);
        flipBit(file);
        database.exec(QStringLiteral("DELETE FROM T_SYAIN"));

        const QStringList restore =
            db + QStringList{QStringLiteral("restore"), QStringLiteral("--from"), file};
        const Run refused = ctl(restore);
        QCOMPARE(refused.code, int(ClockLogCtl::Refused));
        QVERIFY2(refused.err.contains(QStringLiteral("チェックサムが違います")), qPrintable(refused.err));
        // The refusal has to name the option that overrides it, as a command line has no window in
        // which to ask.
        QVERIFY2(refused.err.contains(QStringLiteral("--accept-checksum-mismatch")), qPrintable(refused.err));
        QCOMPARE(database.count(QStringLiteral("T_SYAIN")), 0);

        // Anyway: gbak runs (whether it notices the damage is its own matter).
        const Run anyway = ctl(restore + QStringList{QStringLiteral("--accept-checksum-mismatch")});
        QVERIFY2(anyway.err.contains(QStringLiteral("チェックサムが一致しないバックアップを復元します。")),
                 qPrintable(anyway.err));
        // The flipped bit may also land in a definition the restore's own check then refuses
        // (a trigger's type, say): that is a refusal of its own, told as such.
        const bool refusedDefinition = anyway.code == int(ClockLogCtl::Refused) &&
                                       anyway.err.contains(QStringLiteral("知らないデータベースの定義"));
        // Three endings are allowed: success, an error from gbak, or a refusal over an unknown
        // definition. A refusal without that text still fails, since it would mean the option had
        // not got past the checksum.
        QVERIFY2(anyway.code == 0 || anyway.code == int(ClockLogCtl::ToolError) || refusedDefinition,
                 qPrintable(QString::number(anyway.code) + QLatin1Char(' ') + anyway.err));
    }

    void looksComplete_data()
    {
        QTest::addColumn<int>("keep"); // bytes kept of a real backup; -1: all
        QTest::addColumn<bool>("complete");
        QTest::newRow("whole") << -1 << true;
        QTest::newRow("cut within a block") << 5000 << false;
        QTest::newRow("a few bytes") << 2 << false;
        QTest::newRow("empty") << 0 << false;
    }

    // Writes the first part of a real backup to a second file and asks whether it looks whole. The
    // whole row goes through the same copy, so the rows differ in length and in nothing else.
    void looksComplete()
    {
        QFETCH(int, keep);
        QFETCH(bool, complete);
        TestDatabase database;
        BackupTestHelpers::seed(database.attendancePath(), 200);
        const QString whole = database.folder() + QStringLiteral("/whole.gbk");
        QVERIFY(BackupTestHelpers::runTool(QStandardPaths::findExecutable(QStringLiteral("gbak")),
                                           {QStringLiteral("-b"), database.attendancePath(), whole}));
        const QString file = database.folder() + QStringLiteral("/part.gbk");
        const QByteArray bytes = readFile(whole);
        // -1 and 0 must stay apart: a negative value keeps everything, while 0 gives left(0), an
        // empty file.
        writeFile(file, keep < 0 ? bytes : bytes.left(keep));
        QString problem;
        QCOMPARE(BackupChecksum::looksComplete(file, &problem), complete);
        // The reason is filled in exactly when the backup is turned down; for a whole one it stays
        // empty.
        QCOMPARE(problem.isEmpty(), complete);
    }

    void exitBackupThatEndsEarlyKeepsTheSlot()
    {
        RunnerServices services;
        BackupTestHelpers::seed(services.db().database(), 200);
        const QString real = services.base.database.folder() + QStringLiteral("/real.gbk");
        QVERIFY(BackupTestHelpers::runTool(QStandardPaths::findExecutable(QStringLiteral("gbak")),
                                           {QStringLiteral("-b"), services.db().database(), real}));
        QTemporaryDir tools;
        services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath,
                                     truncatingGbak(tools.path(), real));
        const QString folder = services.settings().BACKUPPath;
        QVERIFY(QDir().mkpath(folder));
        // The stored count is that of the last slot used, so 4 makes auto5.gbk the next to be
        // written. That file is filled beforehand to show whether it gets overwritten.
        services.store().writeInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, 4);
        writeFile(folder + QStringLiteral("/auto5.gbk"), "the previous round");

        TF_backup dialog(services, services.mainWidget());
        QVERIFY(!dialog.AUTO_BACKUP_EXE());
        const QStringList texts = services.script().messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).contains(QStringLiteral("途中で終わっています")), qPrintable(texts.at(0)));
        QCOMPARE(readFile(folder + QStringLiteral("/auto5.gbk")), QByteArray("the previous round"));
        // The count stays at 4, so the next exit backup tries the same slot again and the ring
        // does not move past a backup that was never made.
        QCOMPARE(services.store().readInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, -1), 4);
        // Hidden files are listed as well, so a partial file or a stray checksum left in the
        // folder would fail here even under a dotted name.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("auto5.gbk")));
    }

    void cancelledExitBackupKeepsThePrevious()
    {
        RunnerServices services;
        BackupTestHelpers::seed(services.db().database(), 200);
        const QString folder = services.settings().BACKUPPath;
        QVERIFY(QDir().mkpath(folder));
        services.store().writeInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, 1);
        writeFile(folder + QStringLiteral("/auto2.gbk"), "the previous round");
        // A gbak that hangs (as one stuck on the engine's lock table does) until it is ended;
        // the button is pressed while it runs.
        QTemporaryDir tools;
        // Opening a named pipe for reading blocks until someone opens it for writing. Nobody does,
        // so the script waits without using the processor and never reaches its exit 0.
        const QString fifo = tools.filePath(QStringLiteral("never"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString tool = tools.filePath(QStringLiteral("gbak"));
        writeFile(tool, QStringLiteral("#!/bin/sh\nread line < '%1'\nexit 0\n").arg(fifo).toUtf8());
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, tool);
        // The button counts as pressed only once a child process is running. Pressed earlier, it
        // would test a backup that never started instead of one ended halfway.
        services.runner.onPoll = [&] {
            if (services.runner.runningPid() != 0)
                services.base.cancelPressed = true;
        };

        TF_backup dialog(services, services.mainWidget());
        QVERIFY(!dialog.AUTO_BACKUP_EXE());
        QCOMPARE(services.base.cancelOffers, 1);
        QVERIFY(services.runner.polls > 0);
        // Nothing to say: the user stopped it. The previous backup and the ring stay.
        QCOMPARE(services.script().messageTexts(), QStringList());
        QCOMPARE(readFile(folder + QStringLiteral("/auto2.gbk")), QByteArray("the previous round"));
        // Count 1 goes with slot 2, and both stay as they were, just as after a backup that fails.
        QCOMPARE(services.store().readInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, -1), 1);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("auto2.gbk")));
    }

    // The rows fit 10 minutes plus one for each full 50 MiB: 5 MiB adds nothing, 50 MiB adds 1,
    // and 2048 / 50 gives 40 full steps, hence 50 minutes. An unknown size, -1, gets 30 and not
    // the shortest limit.
    void timeLimitFollowsTheSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("minutes");
        QTest::newRow("unknown") << qint64(-1) << 30;
        QTest::newRow("small") << qint64(5) * 1024 * 1024 << 10;
        QTest::newRow("one step") << qint64(50) * 1024 * 1024 << 11;
        QTest::newRow("2 GiB") << qint64(2048) * 1024 * 1024 << 50;
    }

    void timeLimitFollowsTheSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, minutes);
        QCOMPARE(DatabaseBackup::timeLimitFor(bytes),
                 std::chrono::milliseconds(std::chrono::minutes(minutes)));
    }

    void exitBackupIsLimitedByTheDatabaseSize()
    {
        RunnerServices services;
        const QString folder = services.settings().BACKUPPath;
        QVERIFY(QDir().mkpath(folder));
        TF_backup dialog(services, services.mainWidget());
        QVERIFY(dialog.AUTO_BACKUP_EXE());
        const qint64 size = QFileInfo(services.db().database()).size();
        QCOMPARE(DatabaseBackup::databaseBytes(services.db()), size);
        // Without this check the loop below would pass on an empty list, with no limit looked at.
        QVERIFY(!services.runner.calls.isEmpty());
        for (const RecordingRunner::Call &call : std::as_const(services.runner.calls))
            QCOMPARE(call.timeLimit, DatabaseBackup::timeLimitFor(size));
    }
};

// QTEST_MAIN creates an application with a user interface, which the dialogs need. The moc file is
// included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_BackupChecksum)
#include "tst_backupchecksum.moc"
