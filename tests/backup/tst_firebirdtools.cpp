/*
 * Checks which files FirebirdTools agrees to run as gbak or isql, and what environment it hands
 * them. refusal() answers with an empty string for a tool it accepts and with a message for the
 * user otherwise. The table test builds a small script, and where asked a link to it, sets the
 * modes of file and folder, and looks at that answer; two more tests cover the file's owner and
 * the installed tools. No script made here is ever run: only its name, owner and modes count.
 */
#include "databaseaccount.h"
#include "firebirdtools.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using Tool = FirebirdTools::Tool;

namespace {

// A small executable at `path` with the given mode.
bool makeProgram(const QString &path, mode_t mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("#!/bin/sh\nexit 0\n") < 0)
        return false;
    // Closed first so that the contents are written out. The mode is then set with chmod and not
    // at creation, where the umask would take bits away: 0775 under a umask of 022 would end up as
    // 0755, and the row for a group-writable file would test nothing.
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class tst_FirebirdTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolate(); }

    // Each refused row spoils one thing about an otherwise accepted tool: its name, a write bit
    // for group or others, the missing execute bit, or the folder it lies in. Modes are octal;
    // 0775 differs from 0755 only in the group's write bit.
    void onlyTheRealToolIsRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("linked"); // reached through a symbolic link named like the tool
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("accepted");
        // The enum travels through the table as an int and is turned back into a Tool in the test,
        // so it needs no metatype of its own.
        const int gbak = int(Tool::Gbak);
        const int isql = int(Tool::Isql);
        QTest::newRow("gbak 0755") << "gbak" << 0755 << 0700 << false << gbak << true;
        QTest::newRow("gbak 0700") << "gbak" << 0700 << 0755 << false << gbak << true;
        QTest::newRow("isql-fb") << "isql-fb" << 0755 << 0700 << false << isql << true;
        QTest::newRow("isql") << "isql" << 0755 << 0700 << false << isql << true;
        QTest::newRow("another name") << "backup.sh" << 0755 << 0700 << false << gbak << false;
        QTest::newRow("gbak as isql") << "gbak" << 0755 << 0700 << false << isql << false;
        QTest::newRow("isql as gbak") << "isql-fb" << 0755 << 0700 << false << gbak << false;
        QTest::newRow("writable by the group") << "gbak" << 0775 << 0700 << false << gbak << false;
        QTest::newRow("writable by others") << "gbak" << 0757 << 0700 << false << gbak << false;
        QTest::newRow("not executable") << "gbak" << 0644 << 0700 << false << gbak << false;
        // The file's own mode is fine here, but whoever can write to the folder can put another
        // file in its place. The next row shows that the sticky bit does not change the answer.
        QTest::newRow("in a folder others can change") << "gbak" << 0755 << 0777 << false << gbak << false;
        QTest::newRow("in a sticky folder like /tmp") << "gbak" << 0755 << 01777 << false << gbak << false;
        QTest::newRow("link to a group-writable file") << "gbak" << 0775 << 0700 << true << gbak << false;
        // The file behind the link is called real-tool, so acceptance shows that the name is
        // judged on the path given, while the row above shows that the mode is judged on the file
        // it leads to.
        QTest::newRow("link to a safe file") << "gbak" << 0755 << 0700 << true << gbak << true;
    }

    void onlyTheRealToolIsRun()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(int, folderMode);
        QFETCH(bool, linked);
        QFETCH(int, tool);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(folder));
        const QString real = folder + QLatin1Char('/') + (linked ? QStringLiteral("real-tool") : name);
        QVERIFY(makeProgram(real, mode_t(mode)));
        QString path = real;
        if (linked) {
            path = dir.filePath(name);
            QVERIFY(QFile::link(real, path));
        }
        // Set last, once the file is in place, and with chmod so that the umask cannot alter it.
        // With a link, this is the folder of the file behind it; the link itself lies one level
        // up.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        const QString refusal = FirebirdTools::refusal(path, Tool(tool));
        // Covers both directions: an accepted tool must give no text, and a refused one must give
        // some.
        QCOMPARE(refusal.isEmpty(), accepted);
        if (!accepted)
            QVERIFY2(refusal.contains(QDir::toNativeSeparators(path)), qPrintable(refusal));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }

    void fileOfAnotherUserIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gbak"));
        QVERIFY(makeProgram(path, 0755));
        // Accepted while it still belongs to the running user. Name, mode and folder then stay the
        // same, so the refusal after chown can only come from the owner.
        QCOMPARE(FirebirdTools::refusal(path, Tool::Gbak), QString());
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        QVERIFY(!FirebirdTools::refusal(path, Tool::Gbak).isEmpty());
    }

    void installedToolsAreAccepted()
    {
        for (const QString &path : {QStringLiteral("/usr/bin/gbak"), QStringLiteral("/usr/bin/isql-fb")}) {
            // The tools are looked at in turn; the first one that is absent ends the test as
            // skipped, not as failed.
            if (!QFileInfo::exists(path))
                QSKIP("Firebird's tools are not installed");
            const Tool tool = path.endsWith(QStringLiteral("gbak")) ? Tool::Gbak : Tool::Isql;
            QCOMPARE(FirebirdTools::refusal(path, tool), QString());
        }
    }

    void adminPasswordStaysWithTheProgram()
    {
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "kanri-secret");
        const QProcessEnvironment environment =
            FirebirdTools::environment({QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
        // Removed before the first check, so that a failing check, which returns at once, cannot
        // leave the variable set for later tests.
        qunsetenv("CLOCKLOG_ADMIN_PASSWORD");
        QVERIFY(!environment.contains(QStringLiteral("CLOCKLOG_ADMIN_PASSWORD")));
        // Searches the values too, as the list holds NAME=value entries: the password must not
        // slip through under another variable's name either.
        QVERIFY(!environment.toStringList().join(QLatin1Char('\n')).contains(QStringLiteral("kanri-secret")));
        // Firebird's tools read the user and password from these two variables, so neither has to
        // stand on a command line.
        QCOMPARE(environment.value(QStringLiteral("ISC_PASSWORD")), QStringLiteral("masterkey"));
        QCOMPARE(environment.value(QStringLiteral("ISC_USER")), QStringLiteral("SYSDBA"));
    }
};

// No window is needed here, so the test runs on a plain core application and without a display.
QTEST_GUILESS_MAIN(tst_FirebirdTools)
#include "tst_firebirdtools.moc"
