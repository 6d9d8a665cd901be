/*
 * Table-driven check of how ProgramFilesFolder::adjust switches a path between the plain and the
 * "(x86)" spelling of the Program Files folder. Qt Test calls adjust_data to fill the table and
 * then runs adjust for each row, so a new case needs only a new row. The rows fix that "64bit"
 * leads to the (x86) spelling and "32bit" to the plain one, and that a path with nothing to switch
 * comes back unchanged.
 */
#include "programfilesfolder.h"

#include <QtTest>

class tst_ProgramFilesFolder final : public QObject
{
    Q_OBJECT

private slots:
    void adjust_data();
    void adjust();
};

void tst_ProgramFilesFolder::adjust_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("osBit");
    QTest::addColumn<QString>("expected");

    // Each pair differs only in the folder segment, so one string is the input in one direction
    // and the expected result in the other.
    const QString winPlain = QStringLiteral("C:\\Program Files\\Firebird\\data\\DATA.FDB");
    const QString winX86 = QStringLiteral("C:\\Program Files (x86)\\Firebird\\data\\DATA.FDB");
    const QString unixPlain = QStringLiteral("/srv/Program Files/clocklog/data/DATA.FDB");
    const QString unixX86 = QStringLiteral("/srv/Program Files (x86)/clocklog/data/DATA.FDB");

    QTest::newRow("backslashes to 64bit") << winPlain << "64bit" << winX86;
    QTest::newRow("backslashes to 32bit") << winX86 << "32bit" << winPlain;
    QTest::newRow("slashes to 64bit") << unixPlain << "64bit" << unixX86;
    QTest::newRow("slashes to 32bit") << unixX86 << "32bit" << unixPlain;
    // Adjusting must be repeatable: a path that already has " (x86)" must not gain a second one.
    QTest::newRow("already 64bit") << winX86 << "64bit" << winX86;
    QTest::newRow("already 32bit") << unixPlain << "32bit" << unixPlain;
    QTest::newRow("every occurrence") << QStringLiteral("/a/Program Files/b/Program Files/c.fdb") << "64bit"
                                      << QStringLiteral("/a/Program Files (x86)/b/Program Files (x86)/c.fdb");
    QTest::newRow("other case untouched") << QStringLiteral("C:\\program files\\DATA.FDB") << "64bit"
                                          << QStringLiteral("C:\\program files\\DATA.FDB");
    // The name counts only as a whole segment between two separators: here it runs on, and in the
    // next row no separator precedes it.
    QTest::newRow("not a whole segment") << QStringLiteral("/data/Program FilesX/DATA.FDB") << "64bit"
                                         << QStringLiteral("/data/Program FilesX/DATA.FDB");
    QTest::newRow("segment at the start")
        << QStringLiteral("Program Files/DATA.FDB") << "64bit" << QStringLiteral("Program Files/DATA.FDB");
    QTest::newRow("elsewhere to 64bit")
        << QStringLiteral("/home/u/.local/share/QUILLMARK/CLOCKLOG/data/DATA.FDB") << "64bit"
        << QStringLiteral("/home/u/.local/share/QUILLMARK/CLOCKLOG/data/DATA.FDB");
    QTest::newRow("elsewhere to 32bit")
        << QStringLiteral("D:\\db\\DATA.FDB") << "32bit" << QStringLiteral("D:\\db\\DATA.FDB");
    QTest::newRow("empty") << QString() << "64bit" << QString();
    QTest::newRow("unknown choice") << winPlain << "16bit" << winPlain;
}

void tst_ProgramFilesFolder::adjust()
{
    QFETCH(QString, path);
    QFETCH(QString, osBit);
    QFETCH(QString, expected);
    QCOMPARE(ProgramFilesFolder::adjust(path, osBit), expected);
}

QTEST_GUILESS_MAIN(tst_ProgramFilesFolder)
#include "tst_programfilesfolder.moc"
