/*
 * Runs the automatic backup with real gbak processes and compares the files in a temporary folder
 * with what each data row expects. One seeded database serves all rows, while folder, settings
 * file and runner are new for each. The number of the last written slot travels through the
 * settings store: a run takes the slot after it, and only a written backup moves it on. Marker
 * files with known bytes show which generations were replaced, and the recording runner shows how
 * often a tool was asked for.
 */
#include "backuptesthelpers.h"
#include "recordingrunner.h"

#include "autobackup.h"
#include "databasebackup.h"

#include "settingscopies.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A file that cannot be opened reads as empty, so a missing file never equals kOlder.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when every byte was accepted; a shorter write counts as a failure.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// The backup files of the ring in a folder, by name.
QStringList ringFiles(const QString &folder)
{
    // The order is that of text, with auto10.gbk before auto2.gbk. The expected names are sorted
    // the same way before they are compared.
    QStringList files = QDir(folder).entryList({QStringLiteral("auto*.gbk")}, QDir::Files);
    std::sort(files.begin(), files.end());
    return files;
}

// "20 1 2" becomes 20, 1, 2 in that order. An empty text gives an empty list; without
// SkipEmptyParts it would give one part, read as slot 0.
QList<int> slotNumbers(const QString &text)
{
    QList<int> list;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list << part.toInt();
    return list;
}

// Not a backup at all, so a slot that gbak has written can't be mistaken for one still holding
// these bytes.
const QByteArray kOlder = "an older generation";

} // namespace

// The ring of automatic backups without any window: which file each backup writes, how the
// slots are numbered, and which generations remain after several backups.
class TestAutoBackup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<DataModules> m_modules;

    static QString gbak() { return QStandardPaths::findExecutable(QStringLiteral("gbak")); }

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        // A failure here in initTestCase() keeps Qt Test from running the test functions, instead
        // of letting each fail for want of the tool.
        QVERIFY2(!gbak().isEmpty(), "gbak is not on PATH");
        m_database = std::make_unique<TestDatabase>();
        BackupTestHelpers::seed(m_database->attendancePath());
        m_modules = m_database->open();
    }
    void cleanupTestCase()
    {
        // The modules hold the connection to the database, so they go before it.
        m_modules.reset();
        m_database.reset();
    }

    void ring_data()
    {
        // A QVariant, since a row needs three cases: no entry, a text that is no number, and a
        // number.
        QTest::addColumn<QVariant>("stored");  // BackUpCount; invalid when missing
        QTest::addColumn<int>("maximum");      // BackUpCountMax
        QTest::addColumn<QString>("existing"); // slots whose file holds an older generation
        QTest::addColumn<int>("backups");      // automatic backups made one after the other
        QTest::addColumn<QString>("written");  // the slot each of them wrote, in order
        QTest::addColumn<QString>("older");    // slots still holding the older generation

        // A missing count acts like a stored 1, so the first backup goes to slot 2 and not to slot
        // 1.
        QTest::newRow("first backup, nothing stored") << QVariant() << 20 << "" << 1 << "2"
                                                      << "";
        QTest::newRow("count not a number") << QVariant(QStringLiteral("abc")) << 20 << "" << 1 << "2"
                                            << "";
        QTest::newRow("count below 1") << QVariant(-4) << 20 << "" << 1 << "1"
                                       << "";
        QTest::newRow("middle of the ring") << QVariant(5) << 20 << "5 6 7" << 2 << "6 7"
                                            << "5";
        // From 19 the ring goes to 20, the maximum itself being a valid slot, and then on to 1 and
        // 2.
        QTest::newRow("wraps after the maximum") << QVariant(19) << 20 << "1 2 20" << 3 << "20 1 2"
                                                 << "";
        // A full ring of three: each backup replaces the oldest generation, the others stay.
        QTest::newRow("three generations") << QVariant(3) << 3 << "1 2 3" << 2 << "1 2"
                                           << "3";
        QTest::newRow("once round a ring of three") << QVariant(1) << 3 << "1 2 3" << 4 << "2 3 1 2"
                                                    << "";
        // The files beyond a lowered maximum are left alone; the ring starts again at 1.
        QTest::newRow("maximum lowered") << QVariant(12) << 10 << "11 12" << 2 << "1 2"
                                         << "11 12";
        // A maximum below 1 leaves a ring of one slot: the stored 5 leads to 1, and the second
        // backup writes 1 again.
        QTest::newRow("maximum 0") << QVariant(5) << 0 << "1" << 2 << "1 1"
                                   << "";
        QTest::newRow("maximum negative") << QVariant(1) << -3 << "" << 1 << "1"
                                          << "";
    }

    void ring()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, maximum);
        QFETCH(QString, existing);
        QFETCH(int, backups);
        QFETCH(QString, written);
        QFETCH(QString, older);

        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("backup"));
        QVERIFY(QDir().mkpath(folder));
        SettingsStore store(dir.filePath(QStringLiteral("CLOCKLOG.conf")));
        // Numbers and texts are stored by their own calls. An invalid QVariant passes both
        // branches, which leaves the key out of the file.
        if (stored.typeId() == QMetaType::Int)
            store.writeInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, stored.toInt());
        else if (stored.isValid())
            store.writeString(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, stored.toString());
        SettingsCopies settings;
        settings.BACKUPPath = folder;
        settings.BackUpCountMax = maximum;
        QStringList expectedFiles;
        for (int slot : slotNumbers(existing)) {
            QVERIFY(writeFile(folder + QStringLiteral("/auto%1.gbk").arg(slot), kOlder));
            expectedFiles << QStringLiteral("auto%1.gbk").arg(slot);
        }

        RecordingRunner runner;
        AutoBackup ring(store, settings, runner, m_modules->DM_db_m.SQLC_DB);
        QList<int> wrote;
        for (int i = 0; i < backups; ++i) {
            // Asked before the run, since afterwards it would name the following slot. Asking does
            // not move the ring: nextFile() and run() must still arrive at the same number.
            const int next = ring.nextSlot();
            QCOMPARE(ring.nextFile(), folder + QStringLiteral("/auto%1.gbk").arg(next));
            const AutoBackup::Result result = ring.run(gbak(), {});
            QCOMPARE(result.outcome, AutoBackup::Outcome::Written);
            QCOMPARE(result.slot, next);
            QCOMPARE(result.file, folder + QStringLiteral("/auto%1.gbk").arg(next));
            // The trial database is made in dir, outside the backup folder whose files are listed
            // at the end.
            QVERIFY2(BackupTestHelpers::isRestorable(result.file, dir.path()), qPrintable(result.file));
            // The count names the slot just written, also in the file (the next start reads it).
            QCOMPARE(ring.lastSlot(), next);
            // A second store on the same file sees what was really saved. The default -1 is no
            // slot, so a missing entry fails the comparison.
            QCOMPARE(
                SettingsStore(store.fileName()).readInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, -1),
                next);
            wrote << next;
            const QString name = QStringLiteral("auto%1.gbk").arg(next);
            // A slot written twice, such as 2 in the sequence 2 3 1 2, is still one file.
            if (!expectedFiles.contains(name))
                expectedFiles << name;
        }
        QCOMPARE(wrote, slotNumbers(written));
        std::sort(expectedFiles.begin(), expectedFiles.end());
        QCOMPARE(ringFiles(folder), expectedFiles);
        for (int slot : slotNumbers(existing)) {
            // Checks both directions. With "1 2 3" existing and "3" older, slot 3 must still hold
            // the marker and slots 1 and 2 must not.
            const bool kept = slotNumbers(older).contains(slot);
            QCOMPARE(readFile(folder + QStringLiteral("/auto%1.gbk").arg(slot)) == kOlder, kept);
        }
        // Each backup: gbak -b, then its trial restore (the database is small).
        QCOMPARE(runner.calls.size(), backups * 2);
    }

    void failedBackupKeepsTheRing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("gbak fails") << QStringLiteral("gbak");
        QTest::newRow("stopped by the poll") << QStringLiteral("poll");
        QTest::newRow("no folder") << QStringLiteral("folder");
        QTest::newRow("no tool") << QStringLiteral("tool");
    }

    // Each row breaks one thing and leaves the rest in order. Whatever the fault, the result must
    // name the slot that was tried, while the stored count and the older file in that slot stay as
    // they were.
    void failedBackupKeepsTheRing()
    {
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("backup"));
        if (fault != QStringLiteral("folder"))
            QVERIFY(QDir().mkpath(folder));
        SettingsStore store(dir.filePath(QStringLiteral("CLOCKLOG.conf")));
        // The last written slot is 4, so the attempt is aimed at slot 5, where the older file is
        // put below.
        store.writeInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, 4);
        SettingsCopies settings;
        settings.BACKUPPath = folder;
        settings.BackUpCountMax = 20;
        if (fault != QStringLiteral("folder"))
            QVERIFY(writeFile(folder + QStringLiteral("/auto5.gbk"), kOlder));

        // gbak cannot open a database that is not there.
        FbConnection missing(QStringLiteral("MISSING"));
        missing.setDatabase(dir.filePath(QStringLiteral("MISSING.FDB")));
        missing.setAccount(TestDatabase::account());
        // Only the gbak row uses the missing database; the other rows would succeed with this
        // connection but for their own fault.
        const FbConnection &db = fault == QStringLiteral("gbak") ? missing : m_modules->DM_db_m.SQLC_DB;
        RecordingRunner runner;
        AutoBackup ring(store, settings, runner, db);
        const QString tool = fault == QStringLiteral("tool") ? QString() : gbak();
        // A poll that returns false asks for the running tool to be stopped. In the other rows it
        // returns true and lets the tool go on.
        const AutoBackup::Result result = ring.run(tool, [&] { return fault != QStringLiteral("poll"); });

        // A new fault row needs its entry here, because value() gives a default outcome for an
        // unknown name without complaint.
        const QMap<QString, AutoBackup::Outcome> outcomes{
            {QStringLiteral("gbak"), AutoBackup::Outcome::Failed},
            {QStringLiteral("poll"), AutoBackup::Outcome::Cancelled},
            {QStringLiteral("folder"), AutoBackup::Outcome::NoFolder},
            {QStringLiteral("tool"), AutoBackup::Outcome::NoTool}};
        QCOMPARE(result.outcome, outcomes.value(fault));
        QCOMPARE(result.slot, 5);
        QCOMPARE(result.file, folder + QStringLiteral("/auto5.gbk"));
        if (fault == QStringLiteral("gbak")) {
            // Only the beginning and the end are fixed, which leaves room for the details of the
            // failure between them.
            QVERIFY2(result.message.startsWith(DatabaseBackup::BackupFailed), qPrintable(result.message));
            QVERIFY(result.message.endsWith(QStringLiteral("※自動バックアップのファイル：") + result.file));
        } else if (fault == QStringLiteral("folder")) {
            QCOMPARE(result.message, AutoBackup::NoFolderText);
        } else if (fault == QStringLiteral("tool")) {
            QCOMPARE(result.message, AutoBackup::NoToolText);
        } else {
            // A backup stopped by its caller is no error to report, so it carries no text.
            QVERIFY(result.message.isEmpty());
        }
        // These two faults are found before any process is started.
        if (fault == QStringLiteral("folder") || fault == QStringLiteral("tool"))
            QVERIFY(runner.calls.isEmpty());
        // The ring stays where the last written backup is; the slot's file is untouched.
        QCOMPARE(ring.lastSlot(), 4);
        // The next attempt goes to the same slot again, so a failure leaves no gap in the ring.
        QCOMPARE(ring.nextSlot(), 5);
        if (fault != QStringLiteral("folder")) {
            QCOMPARE(readFile(folder + QStringLiteral("/auto5.gbk")), kOlder);
            // Exactly one file also means that the failed attempt left no second one under a ring
            // name.
            QCOMPARE(ringFiles(folder), QStringList(QStringLiteral("auto5.gbk")));
        }
    }

    void toolFoundWithoutAsking_data()
    {
        QTest::addColumn<QString>("stored"); // GBAKPath: "" none, "<system>", "<gone>", "<other>"
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("problem"); // how the problem begins
        QTest::newRow("on PATH") << QString() << true << QString();
        QTest::newRow("stored") << QStringLiteral("<system>") << true << QString();
        QTest::newRow("stored but gone")
            << QStringLiteral("<gone>") << false << QStringLiteral("バックアップできません。\r\n\r\n※/");
        QTest::newRow("not the tool")
            << QStringLiteral("<other>") << false << QStringLiteral("バックアップできません。\r\n\r\n※");
    }

    // A stored path decides alone: the "<gone>" row must fail although initTestCase() has found a
    // gbak on PATH. Only without a stored path is PATH searched.
    void toolFoundWithoutAsking()
    {
        QFETCH(QString, stored);
        QFETCH(bool, found);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("CLOCKLOG.conf")));
        // Stays empty in the "on PATH" row, and then nothing is stored.
        QString path;
        if (stored == QStringLiteral("<system>"))
            path = gbak();
        else if (stored == QStringLiteral("<gone>"))
            path = dir.filePath(QStringLiteral("firebird/bin/gbak"));
        else if (stored == QStringLiteral("<other>"))
            path = QStandardPaths::findExecutable(QStringLiteral("sh"));
        if (!path.isEmpty())
            store.writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, path);

        QString why;
        const QString tool = AutoBackup::findTool(store, &why);
        QCOMPARE(!tool.isEmpty(), found);
        if (found) {
            // A stored path comes back unchanged, otherwise the gbak that PATH gives.
            QCOMPARE(tool, path.isEmpty() ? gbak() : path);
            QVERIFY(why.isEmpty());
            return;
        }
        QVERIFY2(why.startsWith(problem), qPrintable(why));
        // The whole text is known only for this row, as it contains the path made above; the data
        // row could give no more than its beginning.
        if (stored == QStringLiteral("<gone>"))
            QCOMPARE(why, QStringLiteral("バックアップできません。\r\n\r\n※") + path +
                              QStringLiteral("が見つかりません。"));
    }
};

// No window is opened here, so the tests run on a QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestAutoBackup)
#include "tst_autobackup.moc"
