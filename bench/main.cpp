/*
 * Runs either the whole bench or one single floor, depending on the command line. With the hidden
 * floor options set, the process does that one piece of work through FloorProcess and exits with
 * its code. Otherwise the options are gathered into BenchRun::Options, the environment is pointed
 * at a temporary home, and BenchRun measures and hands over the table to print. The order matters:
 * the environment has to be changed before the Firebird client library is first called, and the
 * table is read only after the run.
 */
#include "benchrun.h"
#include "floorprocess.h"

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
    // Environment variables rather than Qt settings, because child processes inherit them too. A
    // floor started from here therefore sees the same temporary home without calling this
    // function.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    // Qt falls back to Documents below HOME for the documents location, and does not create the
    // folder itself.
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
                       "large, real, memory, net."),
        QStringLiteral("list"));
    const QCommandLineOption ctl(QStringLiteral("ctl"), QStringLiteral("The clocklogctl executable."),
                                 QStringLiteral("path"), QStringLiteral(CLOCKLOG_BENCH_CTL));
    const QCommandLineOption years(QStringLiteral("years"),
                                   QStringLiteral("Years of cards in the realistic data set (10)."),
                                   QStringLiteral("n"));
    const QCommandLineOption measured(
        QStringLiteral("measured-indices"),
        QStringLiteral("Measure the realistic data set's indices after the fill "
                       "(as a restore does) instead of keeping the selectivity "
                       "they were made with."));
    // The floors of the whole-process figures: the bench starts itself with these.
    QCommandLineOption floorKind(QString::fromLatin1(FloorProcess::KindOption), QString(),
                                 QStringLiteral("kind"));
    QCommandLineOption floorDatabase(QString::fromLatin1(FloorProcess::DatabaseOption), QString(),
                                     QStringLiteral("path"));
    QCommandLineOption floorArgument(QString::fromLatin1(FloorProcess::ArgumentOption), QString(),
                                     QStringLiteral("value"));
    QCommandLineOption floorOutput(QString::fromLatin1(FloorProcess::OutputOption), QString(),
                                   QStringLiteral("path"));
    // The loop goes over pointers so that the flags land on the options themselves. It has to come
    // before addOptions, which stores copies.
    for (QCommandLineOption *hidden : {&floorKind, &floorDatabase, &floorArgument, &floorOutput})
        hidden->setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({quick, repetitions, cards, noMemory, program, only, ctl, years, measured, floorKind,
                       floorDatabase, floorArgument, floorOutput});
    // Ends the process itself on --help, an unknown option or a missing value, so nothing below
    // runs and no temporary home is created in those cases.
    parser.process(application);

    // Taken before the bench options are read, so those have no effect on a floor. An option left
    // out arrives as an empty string, and a kind that FloorProcess does not know gives exit code
    // 2.
    if (parser.isSet(floorKind)) {
        // The parent bench has isolated the home folder and the embedded root already.
        FirebirdRoot::useForThisProcess();
        return FloorProcess::run(parser.value(floorKind), parser.value(floorDatabase),
                                 parser.value(floorArgument), parser.value(floorOutput));
    }

    BenchRun::Options options;
    // The presets come first so that explicit options override them one by one: --quick
    // --repetitions 20 gives 20 repetitions but keeps 7 start repetitions and 150000 cards.
    if (parser.isSet(quick)) {
        options.quick = true;
        options.repetitions = 9;
        options.startRepetitions = 7;
        options.largeCards = 150000;
        options.years = 2;
    }
    // toInt() gives 0 for text that is not a number, so "abc", 0 and negative values all end up as
    // 1 repetition.
    if (parser.isSet(repetitions))
        options.repetitions = qMax(1, parser.value(repetitions).toInt());
    if (parser.isSet(cards))
        options.largeCards = qMax<qint64>(1, parser.value(cards).toLongLong());
    options.memory = !parser.isSet(noMemory);
    if (parser.isSet(years))
        options.years = qMax(1, parser.value(years).toInt());
    options.program = parser.value(program);
    options.ctl = parser.value(ctl);
    options.measuredIndices = parser.isSet(measured);
    options.xlsFile = QStringLiteral(CLOCKLOG_BENCH_TEMPLATE);
    // Empty entries are dropped, so "cards,,net" selects two groups. Spaces are kept as part of a
    // name.
    if (parser.isSet(only))
        options.only = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);

    // Declared before the run so that it is destroyed after it: the folder is removed only once
    // BenchRun is gone.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/clocklog-bench-home-XXXXXX"));
    isolate(home);
    // Before the first call into the Firebird client library.
    FirebirdRoot::useForThisProcess();

    // The table goes to stdout and the log to stderr, so redirecting stdout captures the table
    // alone.
    QTextStream out(stdout);
    QTextStream log(stderr);
    BenchRun run(options, log);
    run.run();
    run.table().print(out, run.heading());
    // Missed targets do not change the exit code; they show only in the table.
    return 0;
}
