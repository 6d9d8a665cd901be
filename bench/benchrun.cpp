/*
 * Measures the program against a floor doing comparable work with as little as possible in
 * between, and turns the medians into figures with targets. run() goes through the steps; most of
 * them build their databases, hand two callables to alternate() and pass the resulting samples to
 * addRatio() or ratioFigure(), which put a row in the shared table. A Site says where databases
 * are made and whether round trips are counted, so the same figures serve the embedded engine and
 * the slow line. Failed checks throw, and run() ends only the step concerned. Databases and output
 * files lie below one temporary folder, so the names within a run must not clash.
 */
#include "benchrun.h"

#include "bareattachment.h"
#include "barestatement.h"
#include "benchdatabase.h"
#include "benchserver.h"
#include "benchservices.h"
#include "cardwork.h"
#include "memoryprobe.h"
#include "samples.h"
#include "tcprelay.h"
#include "windowwork.h"

#include "cardsheet.h"
#include "cardsheetworkbook.h"
#include "cardtextexport.h"
#include "schemaupgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <filesystem>
#include <stdexcept>

namespace {

// The month whose cards the exports read: a 31-day period with every employee punched in
// and out every day.
constexpr int kExportYear = 2030;
// The last day and the row counts are written as 31 further down, so another month chosen here
// must have 31 days as well.
constexpr int kExportMonth = 1;
// The large table's cards start here and stay years before every measured period.
const QDate kBulkFirstDay(2001, 1, 1);
// These rounds run on each side before the measured ones. They use up cards and employees like any
// other round, which networkProcessFigures() allows for.
constexpr int kWarmUps = 2;
// Each direction of the relay: a round trip costs twice this, as on a branch office's line
// (10 ms) and on a VPN to a branch further away (50 ms).
constexpr std::chrono::milliseconds kOneWayDelays[] = {std::chrono::milliseconds(5),
                                                       std::chrono::milliseconds(25)};

QString ratioText(double ratio)
{
    // Rounding is for display only: a ratio of 1.304 is shown as 1.30 and still misses a target of
    // 1.3.
    return QString::number(ratio, 'f', 2);
}

QString mediansText(const Samples &program, const Samples &floor, const QString &floorName)
{
    // One count stands for both sides, as alternate() gives each the same number of rounds.
    return QStringLiteral("program %1 ms, %2 %3 ms (medians of %4)")
        .arg(program.medianMs(), 0, 'f', 2)
        .arg(floorName)
        .arg(floor.medianMs(), 0, 'f', 2)
        .arg(program.count());
}

Figure ratioFigure(const QString &name, const QString &workload, double ratio, double target,
                   const QString &detail)
{
    Figure f;
    f.name = name;
    f.workload = workload;
    f.measured = ratioText(ratio);
    // Three significant digits without trailing zeros: a target of 1.3 reads "<= 1.3".
    f.target = QStringLiteral("<= ") + QString::number(target, 'g', 3);
    // A ratio of zero or less means there was nothing usable to compare, and it must not pass as a
    // very good result.
    f.met = ratio > 0.0 && ratio <= target;
    f.detail = detail;
    return f;
}

// Program and floor take turns, so that a slow patch of the machine falls on both.
template <typename Program, typename Floor>
void alternate(int repetitions, Samples &program, Samples &floor, Program &&runProgram, Floor &&runFloor)
{
    // Warm-up rounds do the full work but land in samples that are thrown away, so cold caches do
    // not weigh on the medians.
    Samples discard;
    for (int i = 0; i < kWarmUps; ++i) {
        runProgram(discard);
        runFloor(discard);
    }
    for (int i = 0; i < repetitions; ++i) {
        // The order changes each round: the program goes first in rounds 0, 2, 4 and the floor in
        // 1, 3, 5. Neither side then regularly profits from what the other has just brought into
        // the caches.
        if (i % 2 == 0) {
            runProgram(program);
            runFloor(floor);
        } else {
            runFloor(floor);
            runProgram(program);
        }
    }
}

// The same, counting at both sides what the counter counts (round trips over a network).
template <typename Program, typename Floor>
void alternate(const std::function<qint64()> &counter, int repetitions, Samples &program, Samples &floor,
               Program &&runProgram, Floor &&runFloor)
{
    // Without a counter, as for the embedded engine, only time is taken. The counter is attached
    // to the two measured samples and not to the warm-ups, which therefore leave the counts alone.
    if (counter) {
        program.countWith(counter);
        floor.countWith(counter);
    }
    alternate(repetitions, program, floor, std::forward<Program>(runProgram), std::forward<Floor>(runFloor));
}

void require(bool condition, const QString &what)
{
    // The exception ends the whole step in run(); figures that the step added before it stay in
    // the table.
    if (!condition)
        throw std::runtime_error(what.toStdString());
}

// Runs a whole process inside the timing, from its start to its end; a process that fails
// ends the figure, since its time would measure an error path.
void timeProcess(Samples &samples, const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The exports take the administrator password from the environment, so it has to be set before
    // the process starts.
    environment.insert(QStringLiteral("CLOCKLOG_ADMIN_PASSWORD"), BenchDatabase::adminPassword());
    process.setProcessEnvironment(environment);
    // Standard output is discarded so that showing it costs nothing; standard error is kept for
    // the message below.
    process.setStandardOutputFile(QProcess::nullDevice());
    samples.time([&] {
        process.start(program, arguments);
        // The -1 waits without a time limit, since a cut-off would turn a slow run into a wrong
        // sample.
        process.waitForFinished(-1);
    });
    // The check stands outside the timed part, so building its message is not measured.
    require(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QStringLiteral("%1 %2 ended with %3: %4")
                .arg(QFileInfo(program).fileName(), arguments.join(QLatin1Char(' ')))
                .arg(process.exitCode())
                .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
}

// The realistic data set's months: today's period is filled with today's card still blank,
// and last month, complete, is what the commands and the opened sheet read.
struct RealMonth
{
    QDate today;
    QDate periodFirst;
    QDate periodLast;
    QDate lastMonth; // its first day
    QString month;   // "YYYY-MM" of lastMonth
};

RealMonth realMonth()
{
    RealMonth m;
    m.today = QDate::currentDate();
    // The months are derived from the first of the month, so no shorter month can clip the day. On
    // 15 March 2030 the period is 1 to 31 March, lastMonth is 1 February and month is "2030-02".
    m.periodFirst = QDate(m.today.year(), m.today.month(), 1);
    m.periodLast = m.periodFirst.addMonths(1).addDays(-1);
    m.lastMonth = m.periodFirst.addMonths(-1);
    m.month = m.lastMonth.toString(QStringLiteral("yyyy-MM"));
    return m;
}

// Which card of today each punch-in takes, one no run has punched: the program's from the
// first employee on, the floor's from the last one down.
struct Punches
{
    // The two sides move towards each other, so their runs together must not exceed this number;
    // beyond it they would take the same cards.
    int employees = 0;
    int program = 0;
    int floor = 0;
};

// One of clocklogctl's commands measured as a whole process, and its floor: the bench started
// again with the floor's kind, attaching and doing the command's database work in one
// statement.
struct ProcessCommand
{
    // Appears in the table after "process: ".
    QString name;
    // Measured behind the slow line as well as on the embedded engine.
    bool overNetwork = false;
    // clocklogctl's arguments after --db.
    std::function<QStringList(Punches &)> arguments;
    // Several commands may share one kind: summary and export-payroll are both held against
    // "period-cards".
    QString floorKind;
    // Called once for each run and not just once for the command, because the punch-in's argument
    // moves on to another employee each time.
    std::function<QString(Punches &)> floorArgument;
};

// The commands of the month, each with its floor; the exports write to `out`.
std::vector<ProcessCommand> processCommands(const QString &month, const QString &out)
{
    // The list is captured by value, since the returned commands live on after this function has
    // ended.
    const auto fixed = [](const QStringList &arguments) {
        return [arguments](Punches &) { return arguments; };
    };
    const auto ofMonth = [month](Punches &) { return month; };
    const QString monthOption = QStringLiteral("--month");
    const QString all = QStringLiteral("--all");
    return {
        {QStringLiteral("punch-in"), true,
         [](Punches &p) {
             // Counting up before use makes the first code 00001. The floor subtracts before it
             // counts: with 200 employees it takes 00200, then 00199.
             return QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"),
                                BenchDatabase::employeeCode(++p.program)};
         },
         QStringLiteral("punch-in"),
         [](Punches &p) { return BenchDatabase::employeeCode(p.employees - p.floor++); }},
        {QStringLiteral("export-cards --all"), true,
         fixed({QStringLiteral("export-cards"), monthOption, month, all, QStringLiteral("--out"), out}),
         QStringLiteral("export-cards"), ofMonth},
        {QStringLiteral("missing --all"), false, fixed({QStringLiteral("missing"), monthOption, month, all}),
         QStringLiteral("missing"), ofMonth},
        // summary and export-payroll read the period and the week before it; overtime reads
        // the agreement's year.
        {QStringLiteral("summary --all"), true, fixed({QStringLiteral("summary"), monthOption, month, all}),
         QStringLiteral("period-cards"), ofMonth},
        {QStringLiteral("export-payroll"), true,
         fixed({QStringLiteral("export-payroll"), monthOption, month, QStringLiteral("--out"), out}),
         QStringLiteral("period-cards"), ofMonth},
        {QStringLiteral("overtime --all"), true, fixed({QStringLiteral("overtime"), monthOption, month, all}),
         QStringLiteral("year-cards"), ofMonth},
    };
}

void timeCommand(Samples &samples, const QString &ctl, const ProcessCommand &command,
                 const BenchDatabase &database, Punches &punches)
{
    // The arguments are worked out before the clock starts. A punch-in moves its counter here, in
    // warm-up rounds too.
    timeProcess(samples, ctl,
                QStringList{QStringLiteral("--db"), database.attendancePath()} + command.arguments(punches));
}

void timeFloor(Samples &samples, const QString &floorOut, const ProcessCommand &command,
               const BenchDatabase &database, Punches &punches)
{
    // The floor is this same executable started anew, so it pays for starting a process and
    // attaching just as the command does. The output file is handed over whatever the kind.
    timeProcess(samples, QCoreApplication::applicationFilePath(),
                {QStringLiteral("--floor"), command.floorKind, QStringLiteral("--floor-db"),
                 database.attendancePath(), QStringLiteral("--floor-arg"), command.floorArgument(punches),
                 QStringLiteral("--floor-out"), floorOut});
}

} // namespace

BenchRun::BenchRun(const Options &options, QTextStream &log)
    : m_options(options), m_log(log), m_dir(QDir::tempPath() + QStringLiteral("/clocklog-bench-XXXXXX"))
{
    // To look at a run's databases afterwards (their plans, their statistics).
    if (qEnvironmentVariableIsSet("CLOCKLOG_BENCH_KEEP")) {
        // The folder is otherwise deleted together with this object, databases included.
        m_dir.setAutoRemove(false);
        m_log << "keeping " << m_dir.path() << '\n';
    }
}

QString BenchRun::heading() const
{
    // A quick run is marked in the heading itself, so that its numbers are not taken for those of
    // the full run.
    return QStringLiteral("clocklog-bench%1: %2 repetitions per figure (%3 for start-up), %4 employees, "
                          "large table %5 cards")
        .arg(m_options.quick ? QStringLiteral(" --quick (NOT the full run)") : QString())
        .arg(m_options.repetitions)
        .arg(m_options.startRepetitions)
        .arg(m_options.employees)
        .arg(m_options.largeCards);
}

QString BenchRun::folder(const QString &name) const
{
    // Only puts the path together. It creates nothing, and it serves for files as well as for
    // database folders.
    return m_dir.path() + QLatin1Char('/') + name;
}

void BenchRun::note(const QString &text)
{
    m_log << "  " << text << '\n';
    // The next measurement may take minutes, so the line is pushed out before it begins.
    m_log.flush();
}

BenchRun::Site BenchRun::embedded() const
{
    Site site;
    // Each name becomes a folder of its own. Prefix and counter stay unset, so figures keep their
    // plain names and only time is judged.
    site.database = [this](const QString &name) { return std::make_unique<BenchDatabase>(folder(name)); };
    return site;
}

void BenchRun::addRatio(const Site &site, const QString &name, const QString &workload,
                        const Samples &program, const Samples &floor, double target, const QString &floorName)
{
    QString detail = mediansText(program, floor, floorName);
    // The time alone decides at first; behind a network the result can only be narrowed further
    // below.
    Figure figure = ratioFigure(site.prefix + name, workload, program.ratioTo(floor), target, detail);
    if (site.network()) {
        // Behind a slow line the time follows the round trips; a program that needs more of
        // them than the floor loses the more the longer the line, whatever this line's time.
        const qint64 programTrips = program.medianCount();
        // Medians are used here too, so one odd round does not decide. With a target of 1.3 and a
        // floor of 10 trips, the program may need 13 but not 14. A floor of 0 trips means that
        // nothing was counted and fails the figure, where 0 <= 0 would have passed it.
        const qint64 floorTrips = floor.medianCount();
        figure.detail +=
            QStringLiteral("; round trips: program %1, floor %2").arg(programTrips).arg(floorTrips);
        figure.target +=
            QStringLiteral(", trips <= ") + QString::number(target, 'g', 3) + QStringLiteral("x");
        figure.met = figure.met && floorTrips > 0 && double(programTrips) <= target * double(floorTrips);
    }
    m_table.add(figure);
}

bool BenchRun::run()
{
    // Tells whether the steps ran through, not whether the targets were met: only an exception
    // makes it false, while a missed target shows in the table alone.
    bool ok = true;
    struct Step
    {
        // The word by which the options' list picks this step; the name beside it is for the log.
        const char *key;
        const char *name;
        std::function<void()> measure;
    };
    // Each step creates its own databases, so any choice of them can run without the others.
    const Step steps[] = {
        {"cards", "sheet open and punch",
         [this] {
             cardFigures(embedded());
             BenchDatabase window(folder(QStringLiteral("window")));
             fillRealMonth(window);
             windowFigure(embedded(), window);
         }},
        {"text", "text export", [this] { textExportFigure(embedded()); }},
        {"xls", "spreadsheet", [this] { spreadsheetFigure(); }},
        {"start", "start-up", [this] { startUpFigure(embedded()); }},
        {"large", "large data", [this] { largeDataFigures(); }},
        {"real", "commands on years of real use", [this] { realDataFigures(); }},
        {"memory", "memory", [this] { memoryFigure(); }},
        {"net", "the same over a slow network",
         [this] {
             for (const std::chrono::milliseconds oneWay : kOneWayDelays)
                 networkFigures(oneWay);
         }},
    };
    for (const auto &[key, name, measure] : steps) {
        // An empty list means that all steps run.
        if (!m_options.only.isEmpty() && !m_options.only.contains(QLatin1String(key)))
            continue;
        m_log << "measuring " << name << "...\n";
        m_log.flush();
        // A step that fails is noted and the next one still starts, so a long run keeps its other
        // figures.
        try {
            measure();
        } catch (const std::exception &e) {
            note(QStringLiteral("failed: ") + QString::fromLocal8Bit(e.what()));
            ok = false;
        } catch (const Firebird::FbException &e) {
            // Firebird's exception carries a status instead of a ready message, so the engine's
            // own formatter turns it into text, at most as long as this buffer.
            char text[1024];
            BareAttachment::util()->formatStatus(text, sizeof text, e.getStatus());
            note(QStringLiteral("failed: ") + QString::fromLocal8Bit(text));
            ok = false;
        }
    }
    return ok;
}

void BenchRun::cardFigures(const Site &site)
{
    const std::unique_ptr<BenchDatabase> database = site.database(QStringLiteral("cards"));
    database->addEmployees(m_options.employees);
    // Works on the database by reference, so it is declared after it and goes first.
    CardWork work(*database, m_options.employees);
    const QString bare = QStringLiteral("bare");

    Samples program, floor;
    // Both sides use up periods nobody has opened yet, so a round cannot be repeated on the same
    // one; CardWork is kept for the whole method and shared by its figures.
    alternate(
        site.roundTrips, m_options.repetitions, program, floor, [&](Samples &s) { work.programSheetOpen(s); },
        [&](Samples &s) { work.bareSheetOpen(s); });
    addRatio(site, site.network() ? QStringLiteral("new period") : QStringLiteral("sheet open"),
             QStringLiteral("never-opened 31-day period: fill lock, 31 cards, read back"), program, floor,
             1.3, bare);

    // Behind the slow line, reading a filled period gets a figure of its own, because creating 31
    // cards and merely reading them need different exchanges with the server.
    if (site.network()) {
        Samples filledProgram, filledFloor;
        alternate(
            site.roundTrips, m_options.repetitions, filledProgram, filledFloor,
            [&](Samples &s) { work.programFilledOpen(s); }, [&](Samples &s) { work.bareFilledOpen(s); });
        addRatio(site, QStringLiteral("filled period"), QStringLiteral("31-day period already filled: read"),
                 filledProgram, filledFloor, 1.3, bare);
    }

    // Fresh samples for each figure, so the medians of sheet opening and punching do not mix.
    Samples punchProgram, punchFloor;
    alternate(
        site.roundTrips, m_options.repetitions, punchProgram, punchFloor,
        [&](Samples &s) { work.programPunch(s); }, [&](Samples &s) { work.barePunch(s); });
    addRatio(site, QStringLiteral("punch"), QStringLiteral("clock-in: server time, locked read and write"),
             punchProgram, punchFloor, 1.3, bare);
}

void BenchRun::textExportFigure(const Site &site)
{
    const std::unique_ptr<BenchDatabase> database = site.database(QStringLiteral("export"));
    database->addEmployees(m_options.employees);
    database->addPunchedCards(m_options.employees, QDate(kExportYear, kExportMonth, 1),
                              QDate(kExportYear, kExportMonth, 31));
    // One card per employee and day: 200 employees make 6200 rows. Both sides are checked against
    // this number.
    const int expectedRows = m_options.employees * 31;

    auto data = database->open();
    const QString path = folder(QStringLiteral("cards.txt"));
    CardTextExport::Request request;
    request.scope = CardTextExport::Scope::AllEmployees;
    request.year = kExportYear;
    request.month = kExportMonth;

    auto bare = database->bare();
    // The floor prepares its statement once, before the rounds, and the statement stays usable
    // after this transaction is committed. Its timings therefore hold only the transaction, the
    // parameters and the fetch.
    Firebird::ITransaction *prepareIn = bare->begin();
    auto rows = bare->prepare(
        prepareIn, "SELECT T.CARD_ID, T.SYAIN_ID, S.SYAIN_CD, S.SYAIN_NAME, T.CARD_DATE, T.IN_TIME, "
                   "T.OUT_TIME, T.KINMU_TIME, T.KYUKEI_TIME, T.JITSUDO_TIME, T.BIKOU "
                   "FROM T_CLOCKLOG T LEFT OUTER JOIN T_SYAIN S ON T.SYAIN_ID = S.SYAIN_ID "
                   "WHERE T.CARD_DATE >= ? AND T.CARD_DATE <= ? AND S.TAISYOKU_FLG IS NULL "
                   "ORDER BY S.SYAIN_CD, T.CARD_DATE");
    bare->commit(prepareIn);

    Samples program, floor;
    alternate(
        site.roundTrips, m_options.repetitions, program, floor,
        [&](Samples &s) {
            // Starts as a failure, so only a result actually returned by the export can satisfy
            // the check.
            CardTextExport::Outcome outcome = CardTextExport::Outcome::WriteFailed;
            s.time([&] { outcome = CardTextExport::write(*data, request, path); });
            require(outcome == CardTextExport::Outcome::Written,
                    QStringLiteral("the card text was not written"));
        },
        [&](Samples &s) {
            std::size_t fetched = 0;
            s.time([&] {
                // Starting and committing the transaction belong to the floor's work and are timed
                // with it.
                Firebird::ITransaction *transaction = bare->begin(true);
                rows->setTimestamp(0, kExportYear, kExportMonth, 1);
                rows->setTimestamp(1, kExportYear, kExportMonth, 31);
                fetched = rows->fetchAll(transaction);
                bare->commit(transaction);
            });
            // A floor that read too few rows would look fast and make the program look slow, so
            // each round is checked.
            require(fetched == std::size_t(expectedRows),
                    QStringLiteral("the floor fetched %1 rows").arg(fetched));
        });
    // Header and one line per card: the file holds every card the floor fetched.
    QFile written(path);
    // Each round writes to the same path, so what is read back here is the last round's file.
    require(written.open(QIODevice::ReadOnly), QStringLiteral("the card text cannot be read back"));
    const qsizetype lines = written.readAll().count("\r\n");
    // For 200 employees that is 6200 cards and the header, 6201 lines.
    require(lines == expectedRows + 1, QStringLiteral("the card text has %1 lines").arg(lines));
    rows.reset();

    // The embedded target is wider: there the fetch is short, and turning rows into text weighs
    // more against it than behind a slow line.
    addRatio(site, QStringLiteral("text export"),
             QStringLiteral("%1 employees x 31 days to Windows-31J text").arg(m_options.employees), program,
             floor, site.network() ? 1.3 : 1.5, QStringLiteral("bare fetch of the same rows"));
}

void BenchRun::spreadsheetFigure()
{
    BenchDatabase database(folder(QStringLiteral("xls")));
    database.addEmployees(m_options.employees);
    // Only employee 1 gets cards, as a workbook holds one employee's month.
    database.addPunchedCards(1, QDate(kExportYear, kExportMonth, 1), QDate(kExportYear, kExportMonth, 31));
    auto data = database.open();
    CardSheet sheet(data->DM_db_m, data->DM_db_lookup);
    // Year and month are set first, because choosing the employee is what opens the sheet, and it
    // opens for the month then in force.
    sheet.setYearMonth(kExportYear, kExportMonth);
    require(sheet.setEmployeeText(BenchDatabase::employeeText(1)) == CardSheet::OpenResult::Opened &&
                sheet.cards().recordCount() == 31,
            QStringLiteral("the spreadsheet's card sheet did not open with 31 cards"));
    // Checked up front, so that a missing template is reported by its path before any round
    // starts.
    require(QFile::exists(m_options.xlsFile), QStringLiteral("no template at ") + m_options.xlsFile);

    const QString book = folder(QStringLiteral("card.xls"));
    const QString copy = folder(QStringLiteral("copy.xls"));
    Samples program, floor;
    alternate(
        m_options.repetitions, program, floor,
        [&](Samples &s) {
            // Last round's file is removed outside the timing. Otherwise the size check could be
            // satisfied by an old workbook; a missing file has size 0.
            QFile::remove(book);
            s.time([&] { CardSheetWorkbook::write(*data, sheet, m_options.xlsFile, book); });
            require(QFileInfo(book).size() > 0, QStringLiteral("the spreadsheet was not written"));
        },
        [&](Samples &s) {
            QFile::remove(copy);
            s.time([&] {
                std::filesystem::copy_file(m_options.xlsFile.toStdString(), copy.toStdString(),
                                           std::filesystem::copy_options::overwrite_existing);
            });
        });
    // Parsing and writing a workbook is other work than copying a file: the copy is shown
    // beside it, without a target.
    Figure f;
    f.name = QStringLiteral("spreadsheet");
    f.workload = QStringLiteral("one 31-day .xls from the template");
    f.measured = QStringLiteral("%1 ms").arg(program.medianMs(), 0, 'f', 2);
    f.target = QStringLiteral("-");
    // Marks the row as one without a verdict, so met is left alone.
    f.informational = true;
    f.detail = mediansText(program, floor, QStringLiteral("template copy"));
    m_table.add(f);
}

void BenchRun::startUpFigure(const Site &site)
{
    const std::unique_ptr<BenchDatabase> database = site.database(QStringLiteral("start"));
    database->addEmployees(m_options.employees);
    const QString settings = folder(QStringLiteral("start.conf"));
    const DatabaseAccount account = BenchDatabase::account();
    const QString location = database->attendancePath();

    Samples program, floor;
    auto runProgram = [&](Samples &s) {
        // Each round takes new data modules, so that connection and caches start from nothing.
        // Making them and taking them down again lies outside the timing.
        auto modules = std::make_unique<DataModules>(account);
        BenchServices services(*modules, settings);
        bool upgraded = false, cached = false;
        s.time([&] {
            modules->DM_db_m.SQLC_DB.setDatabase(location);
            // As the window and clocklogctl open it: the upgrade's questions on the first statement.
            modules->DM_db_m.SQLC_DB.setFirstStatementProbe(SchemaUpgrade::probe());
            modules->DM_db_m.SQLC_DB.connect();
            // The upgrade check comes before the caches are read, since it may change the tables
            // that they are read from.
            upgraded = SchemaUpgrade(services).DB_UPDATE();
            cached = modules->DM_db_lookup.Master_Open();
        });
        // A question or error that the services counted also fails the round, as its time would
        // not be that of a normal start.
        require(upgraded && cached && services.problems() == 0,
                QStringLiteral("the start-up did not complete"));
        require(modules->DM_db_lookup.CDS_T_SYAIN.recordCount() == m_options.employees,
                QStringLiteral("the employee cache is incomplete"));
    };
    auto runFloor = [&](Samples &s) {
        // Declared outside the timed part so that detaching, which happens when the lambda ends,
        // is not counted.
        std::unique_ptr<BareAttachment> bare;
        s.time([&] {
            bare = database->bare();
            Firebird::ITransaction *transaction = bare->begin(true);
            // Each statement is prepared, read to its end and freed in turn, all in one read-only
            // transaction.
            for (const char *sql :
                 {"SELECT HYOJI_MODE FROM T_KAISYA", "SELECT BIKOU FROM T_CLOCKLOG WHERE CARD_ID IS NULL",
                  "SELECT * FROM T_KAISYA", "SELECT * FROM T_SYAIN ORDER BY SYAIN_ID"})
                bare->prepare(transaction, sql)->fetchAll(transaction);
            bare->commit(transaction);
        });
    };
    // Start-up has its own number of repetitions, apart from that of the shorter figures.
    alternate(site.roundTrips, m_options.startRepetitions, program, floor, runProgram, runFloor);
    addRatio(site, QStringLiteral("start-up"),
             QStringLiteral("connect, upgrade check, both caches (%1 employees)").arg(m_options.employees),
             program, floor, 1.5, QStringLiteral("bare connect + selects"));
}

void BenchRun::networkFigures(std::chrono::milliseconds oneWay)
{
    // The name gives the round trip and not the single direction: 5 ms each way reads "10".
    const QString rtt = QString::number(2 * oneWay.count());
    // The delay is part of the file's name, so the servers of the two delays do not share one.
    BenchServer server(folder(QStringLiteral("fbserver-") + rtt + QStringLiteral(".state")));
    server.start();
    // The relay needs the port of a running server, so the server is started first; being declared
    // later, the relay is also taken down first.
    TcpRelay relay(server.port(), oneWay);
    note(QStringLiteral("Firebird server on 127.0.0.1/%1, reached through a relay on port %2 that holds each "
                        "direction %3 ms")
             .arg(server.port())
             .arg(relay.port())
             .arg(oneWay.count()));
    Site site;
    site.prefix = QStringLiteral("network %1 ms: ").arg(rtt);
    // The functions in this site refer to the local server and relay, so the site must not outlive
    // this method. The name "cards" becomes the database NET_CARDS.
    site.database = [&](const QString &name) {
        return std::make_unique<BenchDatabase>(server, QStringLiteral("NET_") + name.toUpper(), relay.port());
    };
    site.roundTrips = [&] { return relay.roundTrips(); };
    cardFigures(site);
    textExportFigure(site);
    startUpFigure(site);
    // Window and commands share this one database, which saves filling it a second time.
    const std::unique_ptr<BenchDatabase> month = site.database(QStringLiteral("process"));
    fillRealMonth(*month);
    windowFigure(site, *month);
    networkProcessFigures(site, *month);
}

void BenchRun::fillRealMonth(const BenchDatabase &database) const
{
    const RealMonth m = realMonth();
    database.addEmployees(m_options.realEmployees);
    // Today is the first blank day, which leaves today's card free for the punch-in. On 15 March
    // 2030 each employee gets 59 cards, 1 February to 31 March, with weekdays punched up to 14
    // March.
    database.addYearsOfCards(m_options.realEmployees, m.lastMonth, m.periodLast, m.today);
    database.setAdminPassword();
    // As a restore leaves them; otherwise the first command's start measures them.
    database.measureCardIndices();
}

void BenchRun::windowFigure(const Site &site, const BenchDatabase &database)
{
    const RealMonth m = realMonth();
    // Opens last month, whose weekdays are all filled, so the result does not depend on how far
    // the current month has come.
    WindowWork work(database, m_options.realEmployees, m.lastMonth.year(), m.lastMonth.month());
    Samples program, floor;
    alternate(
        site.roundTrips, m_options.repetitions, program, floor, [&](Samples &s) { work.programOpen(s); },
        [&](Samples &s) { work.bareOpen(s); });
    // Runs once after the rounds, so that it adds to neither side's samples.
    work.compare();
    addRatio(
        site, QStringLiteral("window: sheet open"),
        QStringLiteral("employee chosen, month %1 filled: cards, clock, later arrival, totals").arg(m.month),
        program, floor, 1.3, QStringLiteral("one bare statement"));
}

void BenchRun::networkProcessFigures(const Site &site, const BenchDatabase &database)
{
    // Checked before the first command, so that a wrong path is named plainly.
    require(QFileInfo(m_options.ctl).isExecutable(), QStringLiteral("no clocklogctl at ") + m_options.ctl);
    const RealMonth m = realMonth();
    const int employees = m_options.realEmployees;
    const QString out = folder(QStringLiteral("net-cards.txt"));
    const QString floorOut = folder(QStringLiteral("net-floor.txt"));
    // One set for both sides, because they draw on the same employees. With 50 of them there are
    // at most 50 / 2 - 2 = 23 measured rounds; with the 2 warm-ups each side takes 25, and the two
    // sides just fail to meet.
    Punches punches;
    punches.employees = employees;
    // Every punch-in of both sides takes an employee of its own.
    const int repetitions = qMin(m_options.startRepetitions, employees / 2 - kWarmUps);
    const QString table = QStringLiteral("%1 employees, month %2").arg(employees).arg(m.month);
    for (const ProcessCommand &command : processCommands(m.month, out)) {
        // Behind the slow line the commands without this mark are left out; realDataFigures() runs
        // the whole list.
        if (!command.overNetwork)
            continue;
        Samples program, floor;
        alternate(
            site.roundTrips, repetitions, program, floor,
            [&](Samples &s) { timeCommand(s, m_options.ctl, command, database, punches); },
            [&](Samples &s) { timeFloor(s, floorOut, command, database, punches); });
        addRatio(site, QStringLiteral("process: ") + command.name, table, program, floor, 1.3,
                 QStringLiteral("bare process"));
    }
}

void BenchRun::largeDataFigures()
{
    // Both databases get the same employees and differ only in their cards, so a difference in
    // time comes from the size of the card table.
    BenchDatabase empty(folder(QStringLiteral("empty")));
    empty.addEmployees(m_options.employees);
    BenchDatabase large(folder(QStringLiteral("large")));
    large.addEmployees(m_options.employees);
    QElapsedTimer fill;
    fill.start();
    large.addBulkCards(m_options.largeCards, m_options.employees, kBulkFirstDay, [&](qint64 done) {
        // The carriage return rewrites the same line for each chunk; the newline after the fill
        // ends it.
        m_log << "\r  filling: " << done << " cards";
        m_log.flush();
    });
    m_log << '\n';
    // As the program's next start measures them (SchemaUpgrade); the bench opens the data
    // modules itself, without the start-up.
    large.measureCardIndices();
    const qint64 cards = large.cardCount();
    // A fill that fell short would make the comparison with the empty table look better than it
    // is.
    require(cards == m_options.largeCards, QStringLiteral("the large table holds %1 cards").arg(cards));
    // The clock has run since before the fill, so the seconds also hold the measuring of the
    // indices and the count.
    note(QStringLiteral("%1 cards written in %2 s")
             .arg(cards)
             .arg(double(fill.elapsed()) / 1000.0, 0, 'f', 1));

    CardWork onEmpty(empty, m_options.employees);
    CardWork onLarge(large, m_options.employees);
    Samples openEmpty, openLarge, punchEmpty, punchLarge;
    // The program runs on both sides here: the large table takes the program's place and the empty
    // one the floor's, so the ratio tells what the size alone costs.
    alternate(
        m_options.repetitions, openLarge, openEmpty, [&](Samples &s) { onLarge.programSheetOpen(s); },
        [&](Samples &s) { onEmpty.programSheetOpen(s); });
    alternate(
        m_options.repetitions, punchLarge, punchEmpty, [&](Samples &s) { onLarge.programPunch(s); },
        [&](Samples &s) { onEmpty.programPunch(s); });

    // A quick run's smaller table is named as such in the figure itself.
    const QString table = m_options.quick ? QStringLiteral("%1 cards (quick)").arg(m_options.largeCards)
                                          : QStringLiteral("%1 cards").arg(m_options.largeCards);
    auto detail = [](const Samples &big, const Samples &none) {
        return QStringLiteral("large %1 ms, empty %2 ms (medians of %3)")
            .arg(big.medianMs(), 0, 'f', 2)
            .arg(none.medianMs(), 0, 'f', 2)
            .arg(big.count());
    };
    // The target of 1.2 lets the large table cost at most a fifth more: 12 ms against 10 ms still
    // passes, 12.5 ms does not.
    m_table.add(ratioFigure(QStringLiteral("large data: sheet open"),
                            QStringLiteral("sheet open, ") + table + QStringLiteral(" vs empty table"),
                            openLarge.ratioTo(openEmpty), 1.2, detail(openLarge, openEmpty)));
    m_table.add(ratioFigure(QStringLiteral("large data: punch"),
                            QStringLiteral("punch, ") + table + QStringLiteral(" vs empty table"),
                            punchLarge.ratioTo(punchEmpty), 1.2, detail(punchLarge, punchEmpty)));
}

void BenchRun::memoryFigure()
{
    Figure f;
    f.name = QStringLiteral("memory");
    f.workload = QStringLiteral("VmHWM of clocklog at Ready, %1 employees").arg(m_options.employees);
    f.target = QStringLiteral("<= 120 MB");
    // A skipped measurement still gets its row, so the table shows that it was left out.
    if (!m_options.memory) {
        f.measured = QStringLiteral("skipped");
        f.detail = QStringLiteral("--no-memory");
        m_table.add(f);
        return;
    }
    // The probe starts the program itself, with as many employees as the other figures use.
    MemoryProbe probe(m_options.program, m_options.employees);
    const MemoryProbe::Reading reading = probe.run();
    f.measured =
        reading.ok ? QStringLiteral("%1 MB").arg(reading.peakMegabytes, 0, 'f', 1) : QStringLiteral("n/a");
    // A reading that failed cannot meet the target, whatever number it holds; its note goes into
    // the detail.
    f.met = reading.ok && reading.peakMegabytes <= 120.0;
    f.detail = reading.note;
    m_table.add(f);
}

void BenchRun::realDataFigures()
{
    require(QFileInfo(m_options.ctl).isExecutable(), QStringLiteral("no clocklogctl at ") + m_options.ctl);
    const int employees = m_options.realEmployees;
    // Today's card exists and is blank, as on a working morning; the exports and the
    // forgotten clock-outs read last month, which is complete.
    const RealMonth m = realMonth();
    const QString &month = m.month;

    // The two databases have the same employees and the same current and last month. They differ
    // in how far back the cards go, which is what the second comparison below is about.
    BenchDatabase monthData(folder(QStringLiteral("real-month")));
    monthData.addEmployees(employees);
    monthData.addYearsOfCards(employees, m.lastMonth, m.periodLast, m.today);
    monthData.setAdminPassword();
    BenchDatabase yearsData(folder(QStringLiteral("real-years")));
    yearsData.addEmployees(employees);
    QElapsedTimer fill;
    fill.start();
    // With 5 years on 15 March 2030 the cards run from 1 March 2025 to 31 March 2030, punched on
    // the weekdays before the 15th.
    yearsData.addYearsOfCards(employees, m.periodFirst.addYears(-m_options.years), m.periodLast, m.today,
                              [&](int done) {
                                  m_log << "\r  filling: " << done << " of " << employees << " employees";
                                  m_log.flush();
                              });
    m_log << '\n';
    yearsData.setAdminPassword();
    // Without this option the indices keep the statistics of the empty tables they were made on,
    // which shows what the commands cost in that state.
    if (m_options.measuredIndices) {
        monthData.measureCardIndices();
        yearsData.measureCardIndices();
    }
    const qint64 cards = yearsData.cardCount();
    note(QStringLiteral("%1 years: %2 cards, %3 history rows in %4 s; one month: %5 cards; indices %6")
             .arg(m_options.years)
             .arg(cards)
             .arg(yearsData.historyCount())
             .arg(double(fill.elapsed()) / 1000.0, 0, 'f', 1)
             .arg(monthData.cardCount())
             .arg(m_options.measuredIndices ? QStringLiteral("measured after the fill")
                                            : QStringLiteral("as made on the empty table")));
    const QString table = QStringLiteral("%1 employees, %2 cards").arg(employees).arg(cards);

    const QString out = folder(QStringLiteral("real-cards.txt"));
    const QString floorOut = folder(QStringLiteral("real-floor.txt"));
    // Each database has its own blank cards of today and so its own count of those taken.
    Punches onYears, onMonth;
    onYears.employees = onMonth.employees = employees;
    // Three sets of runs punch in on the years' database: program, floor, and the program again
    // against the month. Each takes its rounds plus the 2 warm-ups, so 10 repetitions use 36
    // employees there, and realEmployees must cover that.
    const int repetitions = m_options.startRepetitions;
    for (const ProcessCommand &command : processCommands(month, out)) {
        // Makes the callable that times this command on one database. It holds pointers to the
        // database and its punches, so the counters move on in the originals and not in copies.
        const auto onData = [&](const BenchDatabase &data, Punches &punches) {
            return [this, &command, d = &data, p = &punches](Samples &s) {
                timeCommand(s, m_options.ctl, command, *d, *p);
            };
        };
        Samples program, floor, onLarge, onSmall;
        alternate(repetitions, program, floor, onData(yearsData, onYears),
                  [&](Samples &s) { timeFloor(s, floorOut, command, yearsData, onYears); });
        // A default Site has neither prefix nor counter, so the embedded figure is judged by time
        // alone.
        addRatio(Site{}, QStringLiteral("process: ") + command.name,
                 table + QStringLiteral(", month ") + month, program, floor, 1.3,
                 QStringLiteral("bare process"));
        // The years are timed again instead of reusing the samples above, so that both sides of
        // this ratio come from rounds taken in turn.
        alternate(repetitions, onLarge, onSmall, onData(yearsData, onYears), onData(monthData, onMonth));
        m_table.add(
            ratioFigure(QStringLiteral("process: ") + command.name + QStringLiteral(", years vs month"),
                        QStringLiteral("%1 vs one month's cards").arg(cards), onLarge.ratioTo(onSmall), 1.2,
                        QStringLiteral("years %1 ms, month %2 ms (medians of %3)")
                            .arg(onLarge.medianMs(), 0, 'f', 2)
                            .arg(onSmall.medianMs(), 0, 'f', 2)
                            .arg(onLarge.count())));
    }
}
