/*
 * Checks the backup naming helpers: slot numbers that run from 1 to a maximum and wrap, file names
 * for automatic and manual backups, and the replace switch picked from a Firebird version string.
 * A method ending in _data fills a table, and Qt Test runs the method with the same base name once
 * per row, reading the columns by name. ringVisitsEverySlot has no table and feeds its results
 * back in. The rows share no state, and no application object is created.
 */
#include "backupnames.h"

#include <QtTest>

class TestBackupNames : public QObject
{
    Q_OBJECT

private slots:
    void nextSlot_data();
    void nextSlot();
    void ringVisitsEverySlot();
    void autoBackupFile_data();
    void autoBackupFile();
    void manualBackupName_data();
    void manualBackupName();
    void restoreReplaceSwitch_data();
    void restoreReplaceSwitch();
};

void TestBackupNames::nextSlot_data()
{
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("next");

    // A ring started from 1 writes slot 2 first, so slot 1 is filled after the first wrap.
    QTest::newRow("first backup, nothing stored") << 1 << 20 << 2;
    QTest::newRow("middle") << 7 << 20 << 8;
    QTest::newRow("one before the end") << 19 << 20 << 20;
    QTest::newRow("at the end") << 20 << 20 << 1;
    // 15 with a maximum of 10 restarts at 1; it neither goes on to 16 nor stops at 10.
    QTest::newRow("maximum lowered below last") << 15 << 10 << 1;
    // A maximum of 0 or less still gives 1, so the result stays usable as a slot number.
    QTest::newRow("maximum 0") << 1 << 0 << 1;
    QTest::newRow("maximum negative") << 5 << -3 << 1;
    QTest::newRow("maximum 1") << 1 << 1 << 1;
    QTest::newRow("damaged last 0") << 0 << 20 << 1;
    // Adding one to -4 would give -3, so a negative last needs its own handling.
    QTest::newRow("damaged last negative") << -4 << 20 << 1;
    // Computing last + 1 here would overflow a signed int, which is undefined, so the comparison
    // with the maximum has to come first.
    QTest::newRow("largest int") << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << 1;
}

void TestBackupNames::nextSlot()
{
    QFETCH(int, last);
    QFETCH(int, maximum);
    QFETCH(int, next);
    QCOMPARE(BackupNames::nextSlot(last, maximum), next);
}

void TestBackupNames::ringVisitsEverySlot()
{
    int slot = 1;
    QList<int> visited;
    for (int i = 0; i < 6; ++i) {
        slot = BackupNames::nextSlot(slot, 3);
        visited << slot;
    }
    // The outer parentheses stop the macro from splitting the braced list at its commas.
    QCOMPARE(visited, (QList<int>{2, 3, 1, 2, 3, 1}));
}

void TestBackupNames::autoBackupFile_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("file");

    QTest::newRow("plain folder") << "/home/u/backup" << 2 << "/home/u/backup/auto2.gbk";
    QTest::newRow("trailing separator") << "/home/u/backup/" << 2 << "/home/u/backup/auto2.gbk";
    QTest::newRow("two digits") << "/b" << 20 << "/b/auto20.gbk";
    QTest::newRow("Japanese folder") << QStringLiteral("/home/u/クロックログ/backup") << 1
                                     << QStringLiteral("/home/u/クロックログ/backup/auto1.gbk");
    // A leading separator here would turn the relative name into a path in the root directory.
    QTest::newRow("empty folder") << "" << 3 << "auto3.gbk";
}

void TestBackupNames::autoBackupFile()
{
    QFETCH(QString, folder);
    QFETCH(int, slot);
    QFETCH(QString, file);
    QCOMPARE(BackupNames::autoBackupFile(folder, slot), file);
}

void TestBackupNames::manualBackupName_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");

    QTest::newRow("example") << "2.3.0" << QDate(2021, 3, 5) << "CLOCKLOG_2.3.0_20210305.GBK";
    QTest::newRow("end of year") << "1.2.0" << QDate(2020, 12, 31) << "CLOCKLOG_1.2.0_20201231.GBK";
    // With chained arg() calls the date would also replace the %2 inside the version and give
    // CLOCKLOG_1.20210305_20210305.GBK.
    QTest::newRow("placeholder in version stays")
        << "1.%2" << QDate(2021, 3, 5) << "CLOCKLOG_1.%2_20210305.GBK";
}

void TestBackupNames::manualBackupName()
{
    QFETCH(QString, version);
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QCOMPARE(BackupNames::manualBackupName(version, date), name);
}

void TestBackupNames::restoreReplaceSwitch_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("option");

    QTest::newRow("1.5") << "Firebird 1.5"
                         << "-r";
    QTest::newRow("1.5.6") << "Firebird 1.5.6"
                           << "-r";
    QTest::newRow("3.0") << "Firebird 3.0"
                         << "-REP";
    QTest::newRow("2.5") << "Firebird 2.5"
                         << "-REP";
    QTest::newRow("empty") << ""
                           << "-REP";
    QTest::newRow("other letter case") << "firebird 1.5"
                                       << "-REP";
    // The match is tied to the start of the string, so a later "Firebird 1.5" does not select -r.
    QTest::newRow("prefix inside") << "LI-V3.0 Firebird 1.5"
                                   << "-REP";
}

void TestBackupNames::restoreReplaceSwitch()
{
    QFETCH(QString, version);
    QFETCH(QString, option);
    QCOMPARE(BackupNames::restoreReplaceSwitch(version), option);
}

QTEST_APPLESS_MAIN(TestBackupNames)
#include "tst_backupnames.moc"
