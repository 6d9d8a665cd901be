#include "testdatabase.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

struct Outcome
{
    bool ran = false;
    QString output;
};

// Runs the script with sh inside a new mount namespace (a user namespace too when this is not
// root), where it may mount a /tmp of its own; nothing it mounts is seen outside.
Outcome inNamespace(const QString &script, const QStringList &arguments,
                    const QProcessEnvironment &environment)
{
    Outcome outcome;
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        return outcome;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList command{::geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-Urm"),
                        QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh")};
    process.start(unshare, command + arguments);
    if (!process.waitForFinished(120000))
        return outcome;
    outcome.output = QString::fromLocal8Bit(process.readAll());
    outcome.ran = !outcome.output.contains(QStringLiteral("NAMESPACE-REFUSED"));
    return outcome;
}

} // namespace

// Another member of the firebird group zeroes the lock files in the engine's shared folder
// /tmp/firebird: the tool, which keeps its locks in a private folder, goes on working; an
// engine told to use the shared folder fails, which shows the attack is real.
class tst_PrivateLocks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void anotherUsersLockFolderCannotBreakTheTool()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        // Outside /tmp: the namespace puts an empty /tmp of its own over it.
        QTemporaryDir work(TestEnvironment::binaryDir() + QStringLiteral("/privatelocks-XXXXXX"));
        QVERIFY(work.isValid());
        const QString database = work.filePath(QStringLiteral("DATA.FDB"));
        QVERIFY(QFile::copy(db.attendancePath(), database));
        for (const char *folder : {"home", "data", "config"})
            QVERIFY(QDir(work.path()).mkpath(QLatin1String(folder)));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"FIREBIRD", "FIREBIRD_LOCK", "FIREBIRD_TMP", "XDG_RUNTIME_DIR", "TMPDIR"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("HOME"), work.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));

        const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        if (isql.isEmpty())
            QSKIP("isql-fb is not installed (firebird3.0-utils)");
        const QString data = work.filePath(QStringLiteral("data/QUILLMARK/CLOCKLOG"));

        // $1 tool, $2 database, $3 isql, $4 the tool's data folder. A holder (isql, attached
        // through a fifo that the script keeps open) stands for the running program; then
        // another member of the group zeroes every lock file in /tmp/firebird and the tool
        // runs once more.
        const QString script = QStringLiteral(
            "mount -t tmpfs clocklog-test /tmp 2>/dev/null || { echo NAMESPACE-REFUSED; exit 0; }\n"
            "mkdir -m 0770 /tmp/firebird\n"
            "\"$1\" --db \"$2\" employees >/dev/null 2>&1 || echo prepare-failed\n"
            "scenario() {\n"
            "  rm -f /tmp/hold /tmp/held; mkfifo /tmp/hold\n"
            "  FIREBIRD=\"$4/firebird\" FIREBIRD_LOCK=\"$5\" \"$3\" -q -user SYSDBA -password masterkey "
            "\"$2\" "
            "< /tmp/hold > /tmp/held 2>&1 &\n"
            "  holder=$!\n"
            "  exec 3>/tmp/hold\n"
            "  echo \"select 'HELD' from rdb\\$database;\" >&3\n"
            "  n=0; until grep -q HELD /tmp/held || [ $n -ge 600 ]; do sleep 0.1; n=$((n+1)); done\n"
            "  grep -q HELD /tmp/held && echo \"$6-held\"\n"
            "  for f in /tmp/firebird/*; do [ -f \"$f\" ] && head -c \"$(stat -c %s \"$f\")\" /dev/zero > "
            "\"$f\"; done\n"
            "  if [ \"$6\" = shared ]; then FIREBIRD_LOCK=/tmp/firebird \"$1\" --db \"$2\" employees; "
            "else \"$1\" --db \"$2\" employees; fi; echo \"$6=$?\"\n"
            "  exec 3>&-\n"
            "  wait $holder\n"
            "}\n"
            // Without a private folder: the program and the tool share /tmp/firebird.
            "scenario \"$1\" \"$2\" \"$3\" \"$4\" /tmp/firebird shared\n"
            "ls /tmp/firebird | grep -q . && echo shared-has-files\n"
            // As the program runs now: its children get its private folder, the tool finds it.
            "rm -f /tmp/firebird/*\n"
            "scenario \"$1\" \"$2\" \"$3\" \"$4\" \"$4/firebird-lock\" private\n"
            "ls /tmp/firebird | grep -q . || echo shared-untouched\n");
        const Outcome outcome =
            inNamespace(script, {QStringLiteral(CLOCKLOG_CTL), database, isql, data}, environment);
        if (!outcome.ran)
            QSKIP("no mount namespace here (unshare -m or -Urm is not permitted)");
        const QString &out = outcome.output;
        QVERIFY2(!out.contains(QStringLiteral("prepare-failed")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("shared-held")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("shared-has-files")), qPrintable(out));
        // The attack is real: through the shared folder the tool fails.
        QVERIFY2(!out.contains(QStringLiteral("shared=0")), qPrintable(out));
        // The tool with its private folder works, and never touched the shared one.
        QVERIFY2(out.contains(QStringLiteral("private-held")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("0001\t山田 太郎\nprivate=0")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("shared-untouched")), qPrintable(out));

        // The tool's own folders are private to its user.
        for (const char *folder : {"firebird-lock", "firebird-tmp"})
            QCOMPARE(TestEnvironment::permissionBits(
                         work.filePath(QStringLiteral("data/QUILLMARK/CLOCKLOG/")) + QLatin1String(folder)),
                     0700);
    }
};

QTEST_GUILESS_MAIN(tst_PrivateLocks)
#include "tst_privatelocks.moc"
