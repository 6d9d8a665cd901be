/*
 * Turns the command line into the options of a bench run, moves the process into a throwaway home
 * folder, runs the figures and prints the table. The order matters: the environment has to be
 * changed before the Firebird client library or any settings code looks at it. The table goes to
 * standard output and the progress log to standard error, so the result can be redirected by
 * itself.
 */
#include "benchrun.h"

#include "firebirdroot.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// The bench never reads or writes the real user's settings, account file or embedded root.
void isolate(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clocklog-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Measures ClockLog's database work against the same work done with bare fbclient calls."));
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"),
                                   QStringLiteral("Fewer repetitions and a smaller large-data table."));
    const QCommandLineOption repetitions(QStringLiteral("repetitions"),
                                         QStringLiteral("Repetitions per figure."), QStringLiteral("n"));
    const QCommandLineOption cards(QStringLiteral("large-cards"),
                                   QStringLiteral("Cards in the large-data table."), QStringLiteral("n"));
    const QCommandLineOption noMemory(QStringLiteral("no-memory"),
                                      QStringLiteral("Do not start the program."));
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("The clocklog executable."),
                                     QStringLiteral("path"), QStringLiteral(CLOCKLOG_BENCH_PROGRAM));
    const QCommandLineOption only(
        QStringLiteral("only"),
        QStringLiteral("Measure only these, comma separated: cards, text, xls, start, "
                       "large, memory, net."),
        QStringLiteral("list"));
    parser.addOptions({quick, repetitions, cards, noMemory, program, only});
    // Ends the process itself on --help or on an option it does not know.
    parser.process(application);

    BenchRun::Options options;
    // The quick values come first so that explicit options override them: --quick --repetitions 15
    // gives 15 repetitions per figure, but still 7 start-ups and 150000 cards.
    if (parser.isSet(quick)) {
        options.quick = true;
        options.repetitions = 9;
        options.startRepetitions = 7;
        options.largeCards = 150000;
    }
    // Text that is no number converts to 0 and is raised to 1, as is a negative count.
    if (parser.isSet(repetitions))
        options.repetitions = qMax(1, parser.value(repetitions).toInt());
    if (parser.isSet(cards))
        options.largeCards = qMax<qint64>(1, parser.value(cards).toLongLong());
    options.memory = !parser.isSet(noMemory);
    options.program = parser.value(program);
    options.xlsFile = QStringLiteral(CLOCKLOG_BENCH_TEMPLATE);
    // Empty parts are dropped, so "cards,,net" names two steps; a list of nothing but commas stays
    // empty and selects all.
    if (parser.isSet(only))
        options.only = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);

    // Declared before the run, so the folder is removed after the run has been destroyed.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/clocklog-bench-home-XXXXXX"));
    isolate(home);
    // Before the first call into the Firebird client library.
    FirebirdRoot::useForThisProcess();

    QTextStream out(stdout);
    QTextStream log(stderr);
    BenchRun run(options, log);
    run.run();
    run.table().print(out, run.heading());
    return 0;
}
