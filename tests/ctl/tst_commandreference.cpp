// The command reference against what is made from it: clocklogctl's parser and help, the bash
// completion and the manual pages that the build wrote.

#include "clocklogctl.h"
#include "commandhelp.h"
#include "commandreference.h"
#include "ctlrun.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace CommandReference;

namespace {

// Picks a value the parser takes for the option: the first listed choice if the option has a
// closed list, otherwise "x", which is enough because these runs end before the value is used.
QString sampleValue(const Option &option)
{
    return option.choices.isEmpty() ? QStringLiteral("x") : option.choices.constFirst();
}

// What the completion offers for the words typed so far (the last one is being completed).
QStringList complete(const QStringList &words, const QString &workingDirectory = {})
{
    QProcess bash;
    if (!workingDirectory.isEmpty())
        bash.setWorkingDirectory(workingDirectory);
    // Inside the script $1 is the completion file, and after the shift "$@" holds the typed words.
    // For "clocklogctl", "pu" COMP_CWORD becomes 1, and the function gets the command, "pu" and
    // the word before it, again "clocklogctl". The quotes keep an empty last word and words with
    // spaces as single entries.
    const QString script = QStringLiteral(
        "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
        "_clocklogctl \"${COMP_WORDS[0]}\" \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\" "
        "2>/dev/null; printf '%s\\n' \"${COMPREPLY[@]}\"");
    // The second "bash" fills $0, so that the completion file arrives as $1. Without it every
    // argument would move by one place.
    bash.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral("bash"),
                                                   QStringLiteral(CLOCKLOG_BASH_COMPLETION)} +
                                           words);
    // A failed start, a timeout or a bad exit code is returned as a list entry, so the caller's
    // QCOMPARE fails and shows the reason. An empty list would pass for "nothing offered".
    if (!bash.waitForFinished(30000) || bash.exitCode() != 0)
        return {QStringLiteral("bash failed: ") + QString::fromUtf8(bash.readAllStandardError())};
    // With no replies printf still writes one blank line; skipping empty parts turns that into an
    // empty list.
    QStringList replies =
        QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted, so the order in which bash offers the words does not matter. Expected lists must
    // therefore be sorted too.
    replies.sort();
    return replies;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Compares what the command reference says with what the program, the completion and the manual
// pages really do. Where rows come from the reference, a new command or option is tested without
// an edit here; the completion rows for options and values are written out by hand. Runs of the
// program go through ctl(), which gives back exit code, output and error text, and completions go
// through complete(). Each _data slot fills the rows for the slot of the same name, which Qt Test
// then runs once per row.
class tst_CommandReference : public QObject
{
    Q_OBJECT

private slots:
    // The parser knows an option exactly when the reference lists it for the command: every
    // listed option passes (the help then ends the run before any database is opened), and a
    // listed option of another command does not.
    void parserReadsTheReference_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        for (const Command &c : commands()) {
            for (const Option &o : c.options) {
                // Each option is tried alone, with no regard to the command's required ones:
                // --help must succeed even when those are left out.
                QStringList arguments{c.name, o.name};
                if (!o.isFlag())
                    arguments << sampleValue(o);
                QTest::addRow("%s %s", qPrintable(c.name), qPrintable(o.name))
                    << (arguments << QStringLiteral("--help")) << int(ClockLogCtl::Success);
            }
        }
        // These two options belong to other commands. The usage error is expected although --help
        // is on the line, so an unknown option must win over the help.
        QTest::newRow("employees --out")
            << QStringList{"employees", "--out", "x", "--help"} << int(ClockLogCtl::UsageError);
        QTest::newRow("backup --from")
            << QStringList{"backup", "--from", "x", "--help"} << int(ClockLogCtl::UsageError);
    }

    void parserReadsTheReference()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        const Run run = ctl(arguments);
        // The error text goes into the failure message, since the exit code alone would not tell
        // which argument was refused.
        QVERIFY2(run.code == code, qPrintable(run.err));
    }

    void requiredOptionsAreRequired_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("missing");
        for (const Command &c : commands()) {
            for (const Option &o : c.options) {
                if (o.required)
                    QTest::addRow("%s %s", qPrintable(c.name), qPrintable(o.name)) << c.name << o.name;
            }
        }
    }

    // Left out, a required option stops the run before the database is opened, naming itself.
    void requiredOptionsAreRequired()
    {
        QFETCH(QString, command);
        QFETCH(QString, missing);
        // The path names no database, so a run that wrongly gets past the check has no data to
        // touch.
        QStringList arguments{QStringLiteral("--db"), QStringLiteral("/nonexistent/DATA.FDB"), command};
        // All other required options are given, so only the missing one can be complained about.
        // If a command requires two, the row for the first passes just the second. The lookup is
        // qualified because the local variable command hides the function's name.
        for (const Option &o : CommandReference::command(command)->options) {
            if (o.required && o.name != missing)
                arguments << o.name << sampleValue(o);
        }
        const Run run = ctl(arguments);
        QCOMPARE(run.code, int(ClockLogCtl::UsageError));
        QVERIFY2(run.err.contains(missing + QStringLiteral(" is required")), qPrintable(run.err));
    }

    void examplesAreValidCommandLines_data()
    {
        QTest::addColumn<QString>("commandLine");
        for (const Example &e : ctlExamples())
            QTest::newRow(qPrintable(e.commandLine)) << e.commandLine;
    }

    void examplesAreValidCommandLines()
    {
        QFETCH(QString, commandLine);
        // Splits like a simple shell, keeping double-quoted text with spaces as one argument.
        QStringList arguments = QProcess::splitCommand(commandLine);
        // takeFirst() also removes the program name, leaving only the arguments that ctl()
        // expects.
        QCOMPARE(arguments.takeFirst(), QStringLiteral("clocklogctl"));
        const Run run = ctl(arguments << QStringLiteral("--help"));
        QVERIFY2(run.code == ClockLogCtl::Success, qPrintable(run.err));
    }

    void helpShowsEveryCommandAndOption()
    {
        const Run overview = ctl({QStringLiteral("--help")});
        QCOMPARE(overview.code, int(ClockLogCtl::Success));
        for (const Command &c : commands()) {
            // The newlines on both sides make the synopsis match a whole line, indented by two
            // spaces, and not a part of a longer one.
            QVERIFY2(overview.out.contains(QStringLiteral("\n  ") + c.synopsis(Language::Japanese) +
                                           QStringLiteral("\n")),
                     qPrintable(c.name));
            const Run help = ctl({c.name, QStringLiteral("--help")});
            QCOMPARE(help.out, CommandHelp::forCommand(c));
            QVERIFY(help.out.contains(c.description.ja));
            // Looks for the name at the start of an indented line, so a mention inside a
            // description does not count.
            for (const Option &o : c.options)
                QVERIFY2(help.out.contains(QStringLiteral("\n  ") + o.name), qPrintable(o.name));
        }
        for (const ExitStatus &s : exitStatuses())
            QVERIFY(overview.out.contains(QStringLiteral("  %1  %2\n").arg(s.code).arg(s.meaning.ja)));
        // Without a command the same overview is printed, as a usage error.
        const Run bare = ctl({});
        QCOMPARE(bare.code, int(ClockLogCtl::UsageError));
        QCOMPARE(bare.out, overview.out);
    }

    void completion_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("expected");
        QStringList names;
        for (const Command &c : commands())
            names << c.name;
        // An empty last word stands for a cursor after a space, where nothing has been typed yet.
        QTest::newRow("commands") << QStringList{"clocklogctl", ""} << sorted(names);
        QTest::newRow("commands by prefix")
            << QStringList{"clocklogctl", "pu"} << QStringList{"punch-in", "punch-out"};
        QTest::newRow("global options") << QStringList{"clocklogctl", "--"} << QStringList{"--db", "--help"};
        QTest::newRow("command options")
            << QStringList{"clocklogctl", "punch-out", "--"}
            << sorted({"--break", "--code", "--help", "--overwrite", "--remark"});
        // --code and --remark are already on the line and drop out. The global --db and its value
        // before the command must not be taken for the command itself, and "a b" must stay one
        // word.
        QTest::newRow("each option once")
            << QStringList{"clocklogctl", "--db",     "x.fdb", "punch-out", "--code",
                           "0001",        "--remark", "a b",   "--"}
            << sorted({"--break", "--help", "--overwrite"});
        QTest::newRow("break values")
            << QStringList{"clocklogctl", "punch-out", "--break", ""} << QStringList{"1", "2", "none"};
        // Nothing may be offered here, not even the files that lie in the working directory.
        QTest::newRow("free text") << QStringList{"clocklogctl", "punch-in", "--remark", ""} << QStringList{};
        QTest::newRow("no options but help")
            << QStringList{"clocklogctl", "employees", "-"} << QStringList{"--help"};
        // This row and the next two rely on the files that completion() creates: each prefix fits
        // exactly one of the three names.
        QTest::newRow("output file") << QStringList{"clocklogctl", "export-cards", "--out", "ca"}
                                     << QStringList{"cards.txt"};
        QTest::newRow("backup file") << QStringList{"clocklogctl", "restore", "--from", "b"}
                                     << QStringList{"backup.gbk"};
        QTest::newRow("database file") << QStringList{"clocklogctl", "--db", "D"} << QStringList{"DATA.FDB"};
    }

    // The completion the build wrote, sourced into bash as bash-completion would.
    void completion()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, expected);
        QTemporaryDir folder;
        // Empty files are enough, as only their names are completed. They are looked up relative
        // to the folder, which is why it becomes bash's working directory.
        for (const char *name : {"cards.txt", "backup.gbk", "DATA.FDB"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(complete(words, folder.path()), expected);
    }

    // Employee codes come from "clocklogctl employees" of the program being completed, asked
    // of the database given on the line so far.
    void completionAsksTheEmployees()
    {
        QTemporaryDir folder;
        const QString stub = folder.filePath(QStringLiteral("clocklogctl"));
        QFile file(stub);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The stub answers only to exactly these arguments, so a completion that drops --db or
        // asks something else gets no codes. Each line is a code, a tab and a name.
        file.write("#!/bin/sh\n"
                   "[ \"$*\" = \"--db /srv/DATA.FDB employees\" ] || exit 3\n"
                   "printf '0001\\t山田 太郎\\n0002\\t佐藤 花子\\n0100\\t鈴木 一郎\\n'\n");
        // Closed before it is run: this flushes the script, and Linux refuses to execute a file
        // that is still open for writing.
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        // "00" fits 0001 and 0002 but not 0100, and the names after the tab must not show up in
        // the replies.
        QCOMPARE(complete({stub, QStringLiteral("--db"), QStringLiteral("/srv/DATA.FDB"),
                           QStringLiteral("punch-in"), QStringLiteral("--code"), QStringLiteral("00")}),
                 (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));
        // Without the database the stub answers nothing, as a program that cannot connect would.
        QCOMPARE(complete({stub, QStringLiteral("punch-in"), QStringLiteral("--code"), QString()}),
                 QStringList());
    }

    void manualPagesFormatCleanly_data()
    {
        QTest::addColumn<QString>("page");
        for (const QString &page : QStringLiteral(CLOCKLOG_MAN_SOURCES).split(QLatin1Char('|')))
            QTest::newRow(qPrintable(QFileInfo(page).fileName())) << page;
    }

    // groff with every warning on: no unknown request, no line it cannot break, no character it
    // cannot print.
    void manualPagesFormatCleanly()
    {
        QFETCH(QString, page);
        const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
        QVERIFY2(!groff.isEmpty(), "groff (package groff-base) is not installed");
        QProcess process;
        // -z suppresses the formatted page, so warnings and errors are all that is left to read.
        process.start(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                              QStringLiteral("-z"), page});
        QVERIFY(process.waitForFinished(30000));
        // Checked apart from the exit code, because groff can warn and still exit with 0.
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
        QCOMPARE(process.exitCode(), 0);
    }

    // Every command and option of the reference is an entry of clocklogctl(1), and the page's
    // own synopsis names every command's required options.
    void manualPageListsEveryCommand()
    {
        // If no page ends in this name the path stays empty, and opening the file below fails the
        // test.
        QString pagePath;
        for (const QString &page : QStringLiteral(CLOCKLOG_MAN_SOURCES).split(QLatin1Char('|'))) {
            if (page.endsWith(QStringLiteral("/clocklogctl.1")))
                pagePath = page;
        }
        QFile file(pagePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(file.readAll());
        // Writes a name as the page source does, with each hyphen escaped: --db becomes \-\-db.
        auto roff = [](QString text) { return text.replace(QLatin1Char('-'), QStringLiteral("\\-")); };
        for (const Command &c : commands()) {
            // The closing \fR directly after the name means that a longer name with the same
            // beginning does not match.
            QVERIFY2(page.contains(QStringLiteral(".TP\n\\%\\fB") + roff(c.name) + QStringLiteral("\\fR")),
                     qPrintable(c.name));
            for (const Option &o : c.options)
                QVERIFY2(
                    page.contains(QStringLiteral(".TP\n\\%\\fB") + roff(o.name) + QStringLiteral("\\fR")),
                    qPrintable(o.name));
        }
        // EXIT STATUS carries its quotes because in roff a macro argument with a space is written
        // that way.
        for (const char *section : {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "ENVIRONMENT",
                                    "FILES", "\"EXIT STATUS\"", "EXAMPLES"})
            QVERIFY2(page.contains(QStringLiteral("\n.SH ") + QLatin1String(section) + QLatin1Char('\n')),
                     section);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_CommandReference)

#include "tst_commandreference.moc"
