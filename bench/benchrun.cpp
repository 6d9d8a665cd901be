#include "benchrun.h"

#include "bareattachment.h"
#include "barestatement.h"
#include "benchdatabase.h"
#include "benchservices.h"
#include "cardwork.h"
#include "memoryprobe.h"
#include "samples.h"

#include "cardsheet.h"
#include "cardsheetworkbook.h"
#include "cardtextexport.h"
#include "schemaupgrade.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <filesystem>
#include <stdexcept>

namespace {

// The month whose cards the exports read: a 31-day period with every employee punched in
// and out every day.
constexpr int kExportYear = 2030;
constexpr int kExportMonth = 1;
// The large table's cards start here and stay years before every measured period.
const QDate kBulkFirstDay(2001, 1, 1);
constexpr int kWarmUps = 2;

QString ratioText(double ratio)
{
    return QString::number(ratio, 'f', 2);
}

QString mediansText(const Samples &program, const Samples &floor, const QString &floorName)
{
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
    f.target = QStringLiteral("<= ") + QString::number(target, 'g', 3);
    f.met = ratio > 0.0 && ratio <= target;
    f.detail = detail;
    return f;
}

// Program and floor take turns, so that a slow patch of the machine falls on both.
template <typename Program, typename Floor>
void alternate(int repetitions, Samples &program, Samples &floor, Program &&runProgram, Floor &&runFloor)
{
    Samples discard;
    for (int i = 0; i < kWarmUps; ++i) {
        runProgram(discard);
        runFloor(discard);
    }
    for (int i = 0; i < repetitions; ++i) {
        if (i % 2 == 0) {
            runProgram(program);
            runFloor(floor);
        } else {
            runFloor(floor);
            runProgram(program);
        }
    }
}

void require(bool condition, const QString &what)
{
    if (!condition)
        throw std::runtime_error(what.toStdString());
}

} // namespace

BenchRun::BenchRun(const Options &options, QTextStream &log)
    : m_options(options), m_log(log), m_dir(QDir::tempPath() + QStringLiteral("/clocklog-bench-XXXXXX"))
{}

QString BenchRun::heading() const
{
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
    return m_dir.path() + QLatin1Char('/') + name;
}

void BenchRun::note(const QString &text)
{
    m_log << "  " << text << '\n';
    m_log.flush();
}

bool BenchRun::run()
{
    bool ok = true;
    struct Step
    {
        const char *key;
        const char *name;
        void (BenchRun::*measure)();
    };
    const Step steps[] = {
        {"cards", "sheet open and punch", &BenchRun::cardFigures},
        {"text", "text export", &BenchRun::textExportFigure},
        {"xls", "spreadsheet", &BenchRun::spreadsheetFigure},
        {"start", "start-up", &BenchRun::startUpFigure},
        {"large", "large data", &BenchRun::largeDataFigures},
        {"memory", "memory", &BenchRun::memoryFigure},
    };
    for (const auto &[key, name, step] : steps) {
        if (!m_options.only.isEmpty() && !m_options.only.contains(QLatin1String(key)))
            continue;
        m_log << "measuring " << name << "...\n";
        m_log.flush();
        try {
            (this->*step)();
        } catch (const std::exception &e) {
            note(QStringLiteral("failed: ") + QString::fromLocal8Bit(e.what()));
            ok = false;
        } catch (const Firebird::FbException &e) {
            char text[1024];
            BareAttachment::util()->formatStatus(text, sizeof text, e.getStatus());
            note(QStringLiteral("failed: ") + QString::fromLocal8Bit(text));
            ok = false;
        }
    }
    return ok;
}

void BenchRun::cardFigures()
{
    BenchDatabase database(folder(QStringLiteral("cards")));
    database.addEmployees(m_options.employees);
    CardWork work(database, m_options.employees);

    Samples program, floor;
    alternate(
        m_options.repetitions, program, floor, [&](Samples &s) { work.programSheetOpen(s); },
        [&](Samples &s) { work.bareSheetOpen(s); });
    m_table.add(ratioFigure(
        QStringLiteral("sheet open"), QStringLiteral("new 31-day period: 31 keys, 31 inserts, 1 commit"),
        program.ratioTo(floor), 1.3, mediansText(program, floor, QStringLiteral("bare"))));

    Samples punchProgram, punchFloor;
    alternate(
        m_options.repetitions, punchProgram, punchFloor, [&](Samples &s) { work.programPunch(s); },
        [&](Samples &s) { work.barePunch(s); });
    m_table.add(ratioFigure(QStringLiteral("punch"), QStringLiteral("clock-in: time query, edit, apply"),
                            punchProgram.ratioTo(punchFloor), 1.3,
                            mediansText(punchProgram, punchFloor, QStringLiteral("bare"))));
}

void BenchRun::textExportFigure()
{
    BenchDatabase database(folder(QStringLiteral("export")));
    database.addEmployees(m_options.employees);
    database.addPunchedCards(m_options.employees, QDate(kExportYear, kExportMonth, 1),
                             QDate(kExportYear, kExportMonth, 31));
    const int expectedRows = m_options.employees * 31;

    auto data = database.open();
    const QString path = folder(QStringLiteral("cards.txt"));
    CardTextExport::Request request;
    request.scope = CardTextExport::Scope::AllEmployees;
    request.year = kExportYear;
    request.month = kExportMonth;

    auto bare = database.bare();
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
        m_options.repetitions, program, floor,
        [&](Samples &s) {
            CardTextExport::Outcome outcome = CardTextExport::Outcome::WriteFailed;
            s.time([&] { outcome = CardTextExport::write(*data, request, path); });
            require(outcome == CardTextExport::Outcome::Written,
                    QStringLiteral("the card text was not written"));
        },
        [&](Samples &s) {
            std::size_t fetched = 0;
            s.time([&] {
                Firebird::ITransaction *transaction = bare->begin(true);
                rows->setTimestamp(0, kExportYear, kExportMonth, 1);
                rows->setTimestamp(1, kExportYear, kExportMonth, 31);
                fetched = rows->fetchAll(transaction);
                bare->commit(transaction);
            });
            require(fetched == std::size_t(expectedRows),
                    QStringLiteral("the floor fetched %1 rows").arg(fetched));
        });
    // Header and one line per card: the file holds every card the floor fetched.
    QFile written(path);
    require(written.open(QIODevice::ReadOnly), QStringLiteral("the card text cannot be read back"));
    const qsizetype lines = written.readAll().count("\r\n");
    require(lines == expectedRows + 1, QStringLiteral("the card text has %1 lines").arg(lines));
    rows.reset();

    m_table.add(
        ratioFigure(QStringLiteral("text export"),
                    QStringLiteral("%1 employees x 31 days to Windows-31J text").arg(m_options.employees),
                    program.ratioTo(floor), 1.5,
                    mediansText(program, floor, QStringLiteral("bare fetch of the same rows"))));
}

void BenchRun::spreadsheetFigure()
{
    BenchDatabase database(folder(QStringLiteral("xls")));
    database.addEmployees(m_options.employees);
    database.addPunchedCards(1, QDate(kExportYear, kExportMonth, 1), QDate(kExportYear, kExportMonth, 31));
    auto data = database.open();
    CardSheet sheet(data->DM_db_m, data->DM_db_lookup);
    sheet.setYearMonth(kExportYear, kExportMonth);
    require(sheet.setEmployeeText(BenchDatabase::employeeText(1)) == CardSheet::OpenResult::Opened &&
                sheet.cards().recordCount() == 31,
            QStringLiteral("the spreadsheet's card sheet did not open with 31 cards"));
    require(QFile::exists(m_options.xlsFile), QStringLiteral("no template at ") + m_options.xlsFile);

    const QString book = folder(QStringLiteral("card.xls"));
    const QString copy = folder(QStringLiteral("copy.xls"));
    Samples program, floor;
    alternate(
        m_options.repetitions, program, floor,
        [&](Samples &s) {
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
    m_table.add(ratioFigure(QStringLiteral("spreadsheet"),
                            QStringLiteral("one 31-day .xls from the template"), program.ratioTo(floor), 10.0,
                            mediansText(program, floor, QStringLiteral("template copy"))));
}

void BenchRun::startUpFigure()
{
    BenchDatabase database(folder(QStringLiteral("start")));
    database.addEmployees(m_options.employees);
    const QString settings = folder(QStringLiteral("start.conf"));
    const DatabaseAccount account = BenchDatabase::account();
    const std::string path = database.attendancePath().toStdString();

    Samples program, floor;
    Samples discard;
    auto runProgram = [&](Samples &s) {
        auto modules = std::make_unique<DataModules>(account);
        BenchServices services(*modules, settings);
        bool upgraded = false, cached = false;
        s.time([&] {
            modules->DM_db_m.SQLC_DB.setDatabase(database.attendancePath());
            modules->DM_db_m.SQLC_DB.connect();
            upgraded = SchemaUpgrade(services).DB_UPDATE();
            cached = modules->DM_db_lookup.Master_Open();
        });
        require(upgraded && cached && services.problems() == 0,
                QStringLiteral("the start-up did not complete"));
        require(modules->DM_db_lookup.CDS_T_SYAIN.recordCount() == m_options.employees,
                QStringLiteral("the employee cache is incomplete"));
    };
    auto runFloor = [&](Samples &s) {
        std::unique_ptr<BareAttachment> bare;
        s.time([&] {
            bare = std::make_unique<BareAttachment>(path, account.user.toStdString(),
                                                    account.password.toStdString());
            Firebird::ITransaction *transaction = bare->begin(true);
            for (const char *sql :
                 {"SELECT HYOJI_MODE FROM T_KAISYA", "SELECT BIKOU FROM T_CLOCKLOG WHERE CARD_ID IS NULL",
                  "SELECT * FROM T_KAISYA", "SELECT * FROM T_SYAIN ORDER BY SYAIN_ID"})
                bare->prepare(transaction, sql)->fetchAll(transaction);
            bare->commit(transaction);
        });
    };
    alternate(m_options.startRepetitions, program, floor, runProgram, runFloor);
    m_table.add(ratioFigure(
        QStringLiteral("start-up"),
        QStringLiteral("connect, upgrade check, both caches (%1 employees)").arg(m_options.employees),
        program.ratioTo(floor), 1.5, mediansText(program, floor, QStringLiteral("bare connect + selects"))));
}

void BenchRun::largeDataFigures()
{
    BenchDatabase empty(folder(QStringLiteral("empty")));
    empty.addEmployees(m_options.employees);
    BenchDatabase large(folder(QStringLiteral("large")));
    large.addEmployees(m_options.employees);
    QElapsedTimer fill;
    fill.start();
    large.addBulkCards(m_options.largeCards, m_options.employees, kBulkFirstDay, [&](qint64 done) {
        m_log << "\r  filling: " << done << " cards";
        m_log.flush();
    });
    m_log << '\n';
    const qint64 cards = large.cardCount();
    require(cards == m_options.largeCards, QStringLiteral("the large table holds %1 cards").arg(cards));
    note(QStringLiteral("%1 cards written in %2 s")
             .arg(cards)
             .arg(double(fill.elapsed()) / 1000.0, 0, 'f', 1));

    CardWork onEmpty(empty, m_options.employees);
    CardWork onLarge(large, m_options.employees);
    Samples openEmpty, openLarge, punchEmpty, punchLarge;
    alternate(
        m_options.repetitions, openLarge, openEmpty, [&](Samples &s) { onLarge.programSheetOpen(s); },
        [&](Samples &s) { onEmpty.programSheetOpen(s); });
    alternate(
        m_options.repetitions, punchLarge, punchEmpty, [&](Samples &s) { onLarge.programPunch(s); },
        [&](Samples &s) { onEmpty.programPunch(s); });

    const QString table = m_options.quick ? QStringLiteral("%1 cards (quick)").arg(m_options.largeCards)
                                          : QStringLiteral("%1 cards").arg(m_options.largeCards);
    auto detail = [](const Samples &big, const Samples &none) {
        return QStringLiteral("large %1 ms, empty %2 ms (medians of %3)")
            .arg(big.medianMs(), 0, 'f', 2)
            .arg(none.medianMs(), 0, 'f', 2)
            .arg(big.count());
    };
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
    if (!m_options.memory) {
        f.measured = QStringLiteral("skipped");
        f.detail = QStringLiteral("--no-memory");
        m_table.add(f);
        return;
    }
    MemoryProbe probe(m_options.program, m_options.employees);
    const MemoryProbe::Reading reading = probe.run();
    f.measured =
        reading.ok ? QStringLiteral("%1 MB").arg(reading.peakMegabytes, 0, 'f', 1) : QStringLiteral("n/a");
    f.met = reading.ok && reading.peakMegabytes <= 120.0;
    f.detail = reading.note;
    m_table.add(f);
}
