/*
 * Exercises the restore and its journal at three levels: the dialog with scripted answers,
 * clocklogctl as a child process, and direct calls to RestoreJournal. The tests and the child
 * processes meet in files on disk: the settings file, which names the gbak to run, and the journal
 * beside it. For that reason settings are synced before a child starts, and the journal is removed
 * after each test. The central test stops a real restore halfway, kills it and compares the
 * database after the next command with a snapshot taken before. The others write a journal or
 * leftover files by hand and check what the next start or a direct call makes of them.
 */
#include "backuptesthelpers.h"
#include "ctlrun.h"
#include "fbtestserver.h"
#include "runnerservices.h"

#include "backupchecksum.h"
#include "databasebackup.h"
#include "qprocessrunner.h"
#include "restorejournal.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "testenvironment.h"
#include "tf_restore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A restore onto a server writes a journal beside the settings before gbak replaces the live
// database; when the restore dies during the replace (SIGKILL: a power cut, the OOM killer),
// the next start of the program or of clocklogctl puts the safety copy back and says so.
namespace {

// Searches PATH on each call and gives an empty string when gbak is not installed.
QString gbak()
{
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}

// Replaces any previous content; the file is closed when the function returns, so a child process
// can read it at once. A failed check in here leaves only this helper: the test is marked as
// failed, but its caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Worked out anew on each call, so it follows the settings file that a default-constructed store
// uses at that moment.
QString journalFile()
{
    return RestoreJournal::fileBeside(SettingsStore().fileName());
}

} // namespace

class tst_RestoreJournal : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test. The variable is inherited by the child processes started
    // later, and its value matches the KANRI_PASSWORD that the kill test writes into its database.
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "kanri");
    }

    // Qt calls this after each test and each data row, also when one fails. A journal left behind
    // would otherwise be acted on by the next test that starts the program.
    void cleanup() { RestoreJournal::remove(journalFile()); }

    void confirmationNamesDateAndSize_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("declined") << false;
        QTest::newRow("confirmed") << true;
    }

    // Runs the dialog once per row against a backup of 30 clock rows, answering No or Yes to the
    // question, then checks its wording and what happened to the data.
    void confirmationNamesDateAndSize()
    {
        QFETCH(bool, confirmed);
        RunnerServices services;
        services.script().clearStanding();
        const QString location = services.db().database();
        BackupTestHelpers::seed(location, 30);
        const QString file = services.base.database.folder() + QStringLiteral("/dated.GBK");
        QVERIFY(BackupTestHelpers::runTool(gbak(), {QStringLiteral("-b"), location, file}));
        // Makes the live data differ from the backup: 0 clock rows now against 30 in the file. A
        // declined restore must leave 0, a confirmed one must bring back 30.
        services.db().execute(QStringLiteral("DELETE FROM T_CLOCKLOG"));
        const QMap<QString, QStringList> current = BackupTestHelpers::snapshot(location);

        // Copied since: the file's own time is not when the backup was made.
        {
            QFile copied(file);
            QVERIFY(copied.open(QIODevice::ReadWrite));
            QVERIFY(copied.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5)),
                                       QFileDevice::FileModificationTime));
        }
        // Both answers are queued before the dialog runs, because RESTORE_EXE asks for the file
        // and the confirmation while it is being called.
        services.script().answerFile(file);
        services.script().answer(confirmed ? Interaction::Yes : Interaction::No);
        TF_restore dialog(services, services.mainWidget());
        dialog.RESTORE_EXE();

        const QList<ScriptedInteraction::Shown> shown = services.script().messages();
        QVERIFY(!shown.isEmpty());
        const QFileInfo info(file);
        QVERIFY2(shown.at(0).text.startsWith(TF_restore::ConfirmStart), qPrintable(shown.at(0).text));
        // The time gbak recorded in the backup, which a copy of the file keeps.
        const QDateTime made = BackupChecksum::madeAt(file);
        QVERIFY(made.isValid());
        QVERIFY(!shown.at(0).text.contains(QStringLiteral("2001/02/03")));
        QVERIFY(shown.at(0).text.contains(made.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))));
        // The C locale keeps the expected digits the same whatever language the machine is set to.
        QVERIFY(shown.at(0).text.contains(QLocale::c().toString(info.size()) + QStringLiteral(" バイト")));
        QVERIFY(shown.at(0).text.contains(info.absoluteFilePath()));
        // No has the focus, so pressing Enter without reading does not overwrite the database.
        QCOMPARE(shown.at(0).focused, Interaction::No);
        if (!confirmed) {
            // Nothing started.
            QCOMPARE(shown.size(), 1);
            QVERIFY(services.runner.calls.isEmpty());
            QCOMPARE(BackupTestHelpers::snapshot(location), current);
            return;
        }
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).text, QStringLiteral("データベースを復元しました。"));
        QCOMPARE(BackupTestHelpers::snapshot(location).value(QStringLiteral("T_CLOCKLOG")).size(), 30);
    }

    // Goes through a whole interrupted restore on a real server: a live database with 500 clock
    // rows, a replace held open after the data is gone, SIGKILL, and then an ordinary command that
    // has to bring back the same snapshot.
    void killedDuringTheReplaceIsPutBack()
    {
        FbTestServer server = FbTestServer::fixture();
        if (!server.isConfigured())
            QSKIP("needs the test server (run through ctest)");
        const QString program = TestEnvironment::binaryDir() + QStringLiteral("/src/clocklogctl");
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QTemporaryDir files;

        // The process id keeps the names of simultaneous runs on one server apart: process 4242
        // gets journal_live_4242.fdb.
        const QString live = server.createAttendanceDatabase(
            QStringLiteral("journal_live_%1.fdb").arg(QCoreApplication::applicationPid()));
        BackupTestHelpers::seed(live, 500);
        {
            // Done before the snapshot below, so the password belongs to the state that the
            // put-back must reproduce.
            FbConnection c(QStringLiteral("SET_PASSWORD"));
            c.setDatabase(live);
            c.setAccount(FbTestServer::account());
            c.connect();
            c.execute(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'kanri'"));
            c.disconnect();
        }
        const QMap<QString, QStringList> original = BackupTestHelpers::snapshot(live);
        QCOMPARE(original.value(QStringLiteral("T_CLOCKLOG")).size(), 500);

        // The backup the user restores, and an empty database: what gbak's replace leaves
        // at first.
        const QString other = server.createAttendanceDatabase(
            QStringLiteral("journal_other_%1.fdb").arg(QCoreApplication::applicationPid()));
        // Gives the chosen backup content of its own, so the final comparison would notice if that
        // backup had ended up in the live database.
        FbTestServer::addEmployee(other, 9, QStringLiteral("0009"), QStringLiteral("別 社員"));
        const QString chosen = files.filePath(QStringLiteral("chosen.GBK"));
        QVERIFY(BackupTestHelpers::runTool(gbak(), {QStringLiteral("-b"), other, chosen}));
        const QString empty = files.filePath(QStringLiteral("empty.GBK"));
        QVERIFY(BackupTestHelpers::runTool(
            gbak(), {QStringLiteral("-b"),
                     server.createAttendanceDatabase(
                         QStringLiteral("journal_empty_%1.fdb").arg(QCoreApplication::applicationPid())),
                     empty}));

        // A stand-in gbak: every run goes to the real one, except the replace of the live
        // database from the chosen backup, which it begins (dropping the live data, as gbak's
        // replace does first) and then holds on a FIFO until the test has killed the restore.
        QTemporaryDir tools;
        const QString fifo = tools.filePath(QStringLiteral("hold"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString ready = fifo + QStringLiteral(".ready");
        const QString standIn = tools.filePath(QStringLiteral("gbak"));
        // The loop leaves the last argument, the target database, in "last". The hold needs the
        // variable, -REP as first argument, the live database as target and the chosen backup
        // among the arguments; a put-back from the safety copy therefore goes straight to the real
        // gbak. The .ready file appears only after the empty database is in place, since a failed
        // replace exits with 3 first. Reading the FIFO then blocks until someone opens it for
        // writing. The four paths are filled in by one arg call, so a percent sign inside a path
        // is not expanded again.
        writeFile(standIn, QStringLiteral("#!/bin/sh\n"
                                          "for last; do :; done\n"
                                          "if [ -n \"$CLOCKLOG_TEST_HOLD\" ] && [ \"$1\" = -REP ] && "
                                          "[ \"$last\" = '%1' ]; then\n"
                                          "  case \" $* \" in *' %2 '*)\n"
                                          "    '%3' -REP -p 8192 '%4' \"$last\" || exit 3\n"
                                          "    : > \"$CLOCKLOG_TEST_HOLD.ready\"\n"
                                          "    read line < \"$CLOCKLOG_TEST_HOLD\"\n"
                                          "    exit 1;;\n"
                                          "  esac\n"
                                          "fi\n"
                                          "exec '%3' \"$@\"\n")
                               .arg(live, chosen, gbak(), empty)
                               .toUtf8());
        // Without the execute bit the restore could not start the script.
        QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        {
            // Synced to disk here because clocklogctl is a separate process and reads the setting
            // from the file.
            SettingsStore store;
            store.writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, standIn);
            QVERIFY(store.sync());
        }

        QProcess restore;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CLOCKLOG_TEST_HOLD"), fifo);
        restore.setProcessEnvironment(environment);
        restore.start(program, {QStringLiteral("--db"), live, QStringLiteral("restore"),
                                QStringLiteral("--from"), chosen});
        QVERIFY(restore.waitForStarted());
        // Ends on either outcome, so a restore that fails early does not use up the full 180
        // seconds; the next check tells the two apart and shows the child's error output.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ready) || restore.state() == QProcess::NotRunning, 180000);
        QVERIFY2(QFileInfo::exists(ready), restore.readAllStandardError().constData());

        // Half way: the live data is gone and the journal says where it is.
        QCOMPARE(BackupTestHelpers::snapshot(live).value(QStringLiteral("T_CLOCKLOG")).size(), 0);
        const std::optional<RestoreJournal::Entry> entry = RestoreJournal::read(journalFile());
        QVERIFY(entry);
        QCOMPARE(entry->database, live);
        // The step decides what recovery does: Replacing leads to the safety copy being put back,
        // while Replaced, as in finishedReplaceIsConfirmed, only gets a message.
        QCOMPARE(entry->step, RestoreJournal::Step::Replacing);
        QCOMPARE(entry->backupFile, chosen);
        QVERIFY(QFileInfo::exists(entry->safetyCopy));
        QCOMPARE(BackupChecksum::verify(entry->safetyCopy), BackupChecksum::Verdict::Matches);

        // SIGKILL cannot be caught, so the program has no chance to tidy up or to change the
        // journal. Waiting afterwards makes sure it is gone before the next command starts.
        QCOMPARE(::kill(pid_t(restore.processId()), SIGKILL), 0);
        QVERIFY(restore.waitForFinished(20000));
        // The runner takes its tools with it; should the stand-in still wait, let it go (it
        // ends without touching the database again).
        if (const int hold = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK); hold >= 0) {
            (void)::write(hold, "go\n", 3);
            ::close(hold);
        }
        QVERIFY(BackupTestHelpers::waitForToolOutput(chosen));

        // The next run of any command mends it first and says so on standard error.
        const Run next = ctl({QStringLiteral("--db"), live, QStringLiteral("employees")});
        QCOMPARE(next.code, 0);
        QVERIFY2(next.err.contains(QStringLiteral("復元前のデータに戻しました")), qPrintable(next.err));
        QVERIFY2(next.err.contains(entry->safetyCopy), qPrintable(next.err));
        QVERIFY(next.out.contains(QStringLiteral("山田太郎")));
        QVERIFY(!QFileInfo::exists(journalFile()));
        // Compares the whole snapshot and not just the 500 clock rows, so a partial put-back fails
        // too.
        QCOMPARE(BackupTestHelpers::snapshot(live), original);
        // Once only.
        QVERIFY(!ctl({QStringLiteral("--db"), live, QStringLiteral("employees")})
                     .err.contains(QStringLiteral("復元")));
    }

    // Covers a death after gbak had finished but before the journal was removed. Neither the
    // backup nor the safety copy named here is created by the test, so the command can only
    // succeed by leaving the database as it is.
    void finishedReplaceIsConfirmed()
    {
        TestDatabase database;
        RestoreJournal::Entry entry{database.attendancePath(), QStringLiteral("/backups/CLOCKLOG.GBK"),
                                    database.folder() + QStringLiteral("/before-restore-x.gbk"),
                                    RestoreJournal::Step::Replaced,
                                    QDateTime(QDate(2027, 1, 2), QTime(9, 30))};
        QVERIFY(RestoreJournal::write(journalFile(), entry));
        // Masks out all but the read bits of group and others: a file with mode 0600 leaves
        // nothing, one with 0644 would leave both.
        QCOMPARE(QFile::permissions(journalFile()) & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        const Run next =
            ctl({QStringLiteral("--db"), database.attendancePath(), QStringLiteral("employees")});
        QCOMPARE(next.code, 0);
        QVERIFY2(
            next.err.contains(QStringLiteral("前回（2027/01/02 09:30）のデータの復元は完了していました。")),
            qPrintable(next.err));
        QVERIFY(next.err.contains(QStringLiteral("/backups/CLOCKLOG.GBK")));
        QVERIFY(!QFileInfo::exists(journalFile()));
    }

    // The safety copy named in the journal does not exist, so the put-back cannot work. The
    // journal has to survive that, as it is the record from which a later start can try again.
    void putBackThatFailsKeepsTheJournal()
    {
        TestDatabase database;
        RestoreJournal::Entry entry{database.attendancePath(), QStringLiteral("/backups/CLOCKLOG.GBK"),
                                    database.folder() + QStringLiteral("/before-restore-gone.gbk"),
                                    RestoreJournal::Step::Replacing, QDateTime::currentDateTime()};
        QVERIFY(RestoreJournal::write(journalFile(), entry));
        QProcessRunner runner;
        const QString said = RestoreJournal::recover(journalFile(), runner, gbak(), TestDatabase::account());
        QVERIFY2(said.contains(QStringLiteral("復元前のデータに戻すことができませんでした")),
                 qPrintable(said));
        QVERIFY(said.contains(entry.safetyCopy));
        QVERIFY(QFileInfo::exists(journalFile()));
    }

    // The PCs' own user of a server may not restore: the put-back asks for SYSDBA's password
    // and runs gbak as SYSDBA; without the password the journal waits for the next start.
    void putBackOnServerAsksForSysdba_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("password typed") << true;
        QTest::newRow("cancelled") << false;
    }

    // Uses a journal whose database has a server prefix and checks which gbak call results. The
    // safety copy is only the word "copy", so the test looks at the account and password handed
    // over, not at restored data.
    void putBackOnServerAsksForSysdba()
    {
        QFETCH(bool, answered);
        RunnerServices services;
        services.script().clearStanding();
        // An account other than SYSDBA, which the last checks use to show that it neither reaches
        // gbak nor gets replaced in the session.
        services.db().setAccount({QStringLiteral("CLOCKLOG_PC"), QStringLiteral("pc-password")});
        const QString safety = services.base.database.folder() + QStringLiteral("/before-restore-x.gbk");
        writeFile(safety, "copy");
        const RestoreJournal::Entry entry{
            QStringLiteral("127.0.0.1/3999:/srv/clocklog/DATA.FDB"), QStringLiteral("/backups/CLOCKLOG.GBK"),
            safety, RestoreJournal::Step::Replacing, QDateTime(QDate(2027, 1, 2), QTime(9, 30))};
        // This journal lies beside the store of these services, not the one cleanup() looks up, so
        // the test removes it itself at both exits.
        QVERIFY(RestoreJournal::write(RestoreJournal::fileBeside(services.store().fileName()), entry));
        // An empty optional stands for the user cancelling the password prompt.
        services.script().answerSecret(answered ? std::optional<QString>(QStringLiteral("admin-pw"))
                                                : std::nullopt);
        services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, gbak());
        const QString said = RestoreJournal::recover(services);
        QCOMPARE(services.script().secretsAsked().size(), 1);
        if (!answered) {
            QVERIFY2(said.contains(QStringLiteral("SYSDBA のパスワードが必要です")), qPrintable(said));
            QVERIFY(services.runner.calls.isEmpty());
            QVERIFY(QFileInfo::exists(RestoreJournal::fileBeside(services.store().fileName())));
            RestoreJournal::remove(RestoreJournal::fileBeside(services.store().fileName()));
            return;
        }
        QCOMPARE(services.runner.calls.size(), 1);
        const RecordingRunner::Call &call = services.runner.calls.first();
        QVERIFY(call.arguments.contains(QStringLiteral("SYSDBA")));
        QVERIFY(!call.arguments.contains(QStringLiteral("CLOCKLOG_PC")));
        // Firebird's tools read the password from ISC_PASSWORD when none is given as an argument.
        QCOMPARE(call.environment.value(QStringLiteral("ISC_PASSWORD")), QStringLiteral("admin-pw"));
        // SYSDBA is borrowed for the one gbak run; the connection keeps its own user.
        QCOMPARE(services.db().account().user, QStringLiteral("CLOCKLOG_PC"));
        RestoreJournal::remove(RestoreJournal::fileBeside(services.store().fileName()));
    }

    // Eight copies are made, for days 01 to 08, and the oldest is passed as the one to keep. Of
    // the other seven the newest five stay, days 04 to 08, so days 02 and 03 go, each together
    // with its .sha256 file. That leaves 6 copies and 6 sums.
    void safetyCopiesArePruned()
    {
        QTemporaryDir folder;
        QStringList names;
        for (int day = 1; day <= 8; ++day) {
            const QString name =
                QStringLiteral("before-restore-202701%1-120000.gbk").arg(day, 2, 10, QLatin1Char('0'));
            writeFile(folder.filePath(name), "copy");
            writeFile(folder.filePath(name + QStringLiteral(".sha256")), "sum");
            names << name;
        }
        RestoreJournal::pruneSafetyCopies(folder.path(), folder.filePath(names.at(0)));
        QStringList kept = {names.at(0)};
        // Index 3 is day 04, as the list starts with day 01.
        kept << names.mid(3);
        QStringList expected;
        for (const QString &name : std::as_const(kept))
            expected << name << name + QStringLiteral(".sha256");
        // Puts the names in the order in which entryList returns them, since the comparison
        // depends on it.
        expected.sort();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name), expected);
    }

    // Plants one unfinished file beside the database and one in the backup folder, then runs an
    // ordinary command. Both must go, while the finished backup auto2.gbk in the same folder must
    // stay.
    void leftoversAreRemovedAtTheNextStart()
    {
        TestDatabase database;
        QTemporaryDir backups;
        {
            // The child process learns the backup folder from the settings file, so this has to be
            // on disk before ctl runs.
            SettingsStore store;
            store.writeString(SettingsKeys::Path, SettingsKeys::BACKUPPath, backups.path());
            QVERIFY(store.sync());
        }
        // Built on the canonical path, with symbolic links resolved, so the file lies beside the
        // real database file even when the temporary folder is reached through a link.
        const QString restorePart =
            QFileInfo(database.attendancePath()).canonicalFilePath() + QStringLiteral(".restore-Ab12Cd");
        const QString backupPart = backups.filePath(QStringLiteral("auto3.gbk.clocklog-part-Xy98Zw"));
        writeFile(restorePart, "half a database");
        writeFile(backupPart, "half a backup");
        writeFile(backups.filePath(QStringLiteral("auto2.gbk")), "a backup");
        QCOMPARE(ctl({QStringLiteral("--db"), database.attendancePath(), QStringLiteral("employees")}).code,
                 0);
        QVERIFY(!QFileInfo::exists(restorePart));
        QVERIFY(!QFileInfo::exists(backupPart));
        QVERIFY(QFileInfo::exists(backups.filePath(QStringLiteral("auto2.gbk"))));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below, after the full
// class definition.
QTEST_MAIN(tst_RestoreJournal)
#include "tst_restorejournal.moc"
