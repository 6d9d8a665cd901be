/*
 * Checks the start of the program against leftovers laid out by hand. Each test makes a database
 * and a fixture, writes a restore journal beside the fixture's settings file, and only then starts
 * the main window, because the mending happens during that start. What the user was told is read
 * back from the fixture's script, and what was mended from the files that remain.
 */
#include "appfixture.h"

#include "restorejournal.h"
#include "tf_main.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

// What the program mends at its start, before it opens the database: a restore that was
// killed while it replaced the data (its journal beside the settings), and the files a killed
// restore or backup left beside the database and in the backup folder.
class tst_StartRepair : public QObject
{
    Q_OBJECT

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A failed check returns from this helper only, so the calling test would go on without
        // the file.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void finishedRestoreIsConfirmedAndLeftoversGo()
    {
        TestDatabase database;
        AppFixture app;
        app.useDatabase(database);
        const QString backups = app.useBackupFolder();
        const QString journal = RestoreJournal::fileBeside(app.store->fileName());
        // The step Replaced says that the data was already exchanged, so the start has only to
        // confirm it. Neither of the two backup files named here is created.
        QVERIFY(RestoreJournal::write(journal, {database.attendancePath(), QStringLiteral("/backups/old.GBK"),
                                                backups + QStringLiteral("/before-restore-x.gbk"),
                                                RestoreJournal::Step::Replaced,
                                                QDateTime(QDate(2027, 1, 2), QTime(8, 15))}));
        // canonicalFilePath() is empty for a file that does not exist, so the database has to be
        // there before this name is built.
        const QString restorePart =
            QFileInfo(database.attendancePath()).canonicalFilePath() + QStringLiteral(".restore-Qw12Er");
        const QString backupPart = backups + QStringLiteral("/auto4.gbk.clocklog-part-Ty34Ui");
        writeFile(restorePart, "half a database");
        writeFile(backupPart, "half a backup");

        TF_main &w = app.start();
        QVERIFY(!w.startupFailed());
        const QStringList texts = app.script.messageTexts();
        // One message in all: the two leftovers go without a word of their own.
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).startsWith(
                     QStringLiteral("前回（2027/01/02 08:15）のデータの復元は完了していました。")),
                 qPrintable(texts.at(0)));
        QCOMPARE(app.script.messages().at(0).icon, Interaction::Icon::Warning);
        QVERIFY(!QFileInfo::exists(journal));
        QVERIFY(!QFileInfo::exists(restorePart));
        QVERIFY(!QFileInfo::exists(backupPart));
    }

    void putBackThatCannotRunIsSaidAndKept()
    {
        TestDatabase database;
        AppFixture app;
        app.useDatabase(database);
        const QString journal = RestoreJournal::fileBeside(app.store->fileName());
        const QString safety = app.folder() + QStringLiteral("/before-restore-y.gbk");
        writeFile(safety, "the saved data");
        // With the step Replacing the data may be half written, so the start has to put the safety
        // copy back.
        QVERIFY(RestoreJournal::write(journal,
                                      {database.attendancePath(), QStringLiteral("/backups/new.GBK"), safety,
                                       RestoreJournal::Step::Replacing, QDateTime::currentDateTime()}));
        // The fixture's runner starts nothing: gbak "cannot be started".
        TF_main &w = app.start();
        const QStringList texts = app.script.messageTexts();
        QVERIFY(!texts.isEmpty());
        QVERIFY2(texts.at(0).contains(QStringLiteral("復元前のデータに戻すことができませんでした")),
                 qPrintable(texts.at(0)));
        QVERIFY(texts.at(0).contains(safety));
        QCOMPARE(app.runner.runs.size(), 1);
        // The first five arguments are skipped. Exactly two must follow, the source before the
        // target: the safety copy, then the database.
        QCOMPARE(app.runner.runs.at(0).arguments.mid(5), QStringList({safety, database.attendancePath()}));
        // Kept for the next start.
        QVERIFY(QFileInfo::exists(journal));
        Q_UNUSED(w);
    }
};

QTEST_MAIN(tst_StartRepair)
#include "tst_startrepair.moc"
