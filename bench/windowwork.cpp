#include "windowwork.h"

#include "bareattachment.h"
#include "barestatement.h"
#include "benchdatabase.h"
#include "samples.h"

#include "cardsheet.h"
#include "datetimes.h"
#include "missingclockouts.h"
#include "recordset.h"
#include "timesource.h"

#include <QDateTime>

#include <stdexcept>

namespace {

// What the window reads when a sheet opens, in one statement and one fetch: the period's
// cards, each with the server's time and the employee's latest arrival after the period,
// both taken once before the first row.
const char kOpenSheet[] =
    "EXECUTE BLOCK (EMPLOYEE INTEGER = ?, FIRST_DAY TIMESTAMP = ?, LAST_DAY TIMESTAMP = ?) "
    "RETURNS (CARD_ID INTEGER, SYAIN_ID INTEGER, CARD_DATE TIMESTAMP, IN_TIME TIMESTAMP, "
    "         OUT_TIME TIMESTAMP, KINMU_TIME DOUBLE PRECISION, KYUKEI_TIME DOUBLE PRECISION, "
    "         JITSUDO_TIME DOUBLE PRECISION, BIKOU VARCHAR(100), SERVER_TIME TIMESTAMP, "
    "         LATEST_ARRIVAL TIMESTAMP) "
    "AS BEGIN "
    "  SERVER_TIME = CURRENT_TIMESTAMP; "
    "  SELECT MAX(CARD_DATE) FROM T_CLOCKLOG WHERE SYAIN_ID = :EMPLOYEE AND CARD_DATE > :LAST_DAY "
    "      AND IN_TIME IS NOT NULL INTO :LATEST_ARRIVAL; "
    "  FOR SELECT CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME, OUT_TIME, KINMU_TIME, KYUKEI_TIME, JITSUDO_TIME, "
    "BIKOU "
    "      FROM T_CLOCKLOG WHERE SYAIN_ID = :EMPLOYEE AND CARD_DATE >= :FIRST_DAY AND CARD_DATE <= :LAST_DAY "
    "      ORDER BY CARD_DATE "
    "      INTO :CARD_ID, :SYAIN_ID, :CARD_DATE, :IN_TIME, :OUT_TIME, :KINMU_TIME, :KYUKEI_TIME, "
    ":JITSUDO_TIME, :BIKOU "
    "  DO SUSPEND; "
    "END";
constexpr unsigned kInTime = 3;
constexpr unsigned kServerTime = 9;
constexpr unsigned kLatestArrival = 10;

void require(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

void setDate(BareStatement &statement, unsigned index, const QDate &day)
{
    statement.setTimestamp(index, unsigned(day.year()), unsigned(day.month()), unsigned(day.day()));
}

} // namespace

WindowWork::WindowWork(const BenchDatabase &database, int employees, int year, int month)
    : m_employees(employees), m_first(year, month, 1), m_last(m_first.addMonths(1).addDays(-1)),
      m_data(database.open()), m_bare(database.bare())
{
    // The window's sheet shows the period before an employee is chosen; choosing one opens it.
    m_sheet = std::make_unique<CardSheet>(m_data->DM_db_m, m_data->DM_db_lookup);
    m_sheet->setYearMonth(year, month);
    m_clock = std::make_unique<TimeSource>(m_data->DM_db_m);
    require(!TimeSource::usesNtp(m_settings), "bench: the window's clock would ask an NTP server");
    Firebird::ITransaction *transaction = m_bare->begin();
    m_bareOpen = m_bare->prepare(transaction, kOpenSheet);
    m_bare->commit(transaction);
    // A read-only read-committed transaction holds back no garbage collection and sees every
    // commit as it happens, so one started here serves every reading: each costs the statement
    // alone, as the program's lasting read transaction lets its readings do.
    m_bareReads = m_bare->begin(true);
}

WindowWork::~WindowWork()
{
    // Statements and the transaction go before their attachment, the sheet before its data
    // modules.
    m_bareOpen.reset();
    if (m_bareReads)
        m_bare->rollback(m_bareReads);
    m_sheet.reset();
}

int WindowWork::nextEmployee(int &used) const
{
    return used++ % m_employees + 1;
}

void WindowWork::programOpen(Samples &samples)
{
    const int employee = nextEmployee(m_programUsed);
    const QString text = BenchDatabase::employeeText(employee);
    CardSheet::OpenResult result = CardSheet::OpenResult::NothingChosen;
    QDateTime now;
    QDate latest;
    CardSheet::Totals totals;
    samples.time([&] {
        result = m_sheet->setEmployeeText(text);
        // The window asks the punch clock at its first opening; afterwards its clock, which
        // ticks every second, keeps the day, and an opening on the same day asks nothing.
        if (!m_clockDay.isValid())
            m_clockDay = m_clock->punchTime(m_settings).date();
        now = DateTimes::make(m_clockDay);
        latest = m_sheet->arrivalAfterPeriod();
        totals = m_sheet->totals();
    });
    require(result == CardSheet::OpenResult::Opened, "bench: the window's sheet did not open");
    require(m_sheet->cards().param(QStringLiteral("S_DATE")).toDate() == m_first &&
                m_sheet->cards().param(QStringLiteral("E_DATE")).toDate() == m_last,
            "bench: the window's sheet shows another period than the floor reads");
    require(m_sheet->cards().recordCount() == m_first.daysTo(m_last) + 1,
            "bench: the window's sheet has not a card for every day");
    require(now.isValid(), "bench: the window's clock gave no time");
    m_programSeen.insert(employee, {latest, totals.daysWithArrival});
}

void WindowWork::bareOpen(Samples &samples)
{
    const int employee = nextEmployee(m_floorUsed);
    std::size_t cards = 0;
    bool timed = false;
    Seen seen;
    unsigned year = 0, month = 0, day = 0;
    samples.time([&] {
        m_bareOpen->setInt(0, employee);
        setDate(*m_bareOpen, 1, m_first);
        setDate(*m_bareOpen, 2, m_last);
        cards = m_bareOpen->fetchAll(m_bareReads, [&](const unsigned char *, std::size_t) {
            if (!timed) {
                timed = !m_bareOpen->outputNull(kServerTime);
                if (!m_bareOpen->outputNull(kLatestArrival))
                    m_bareOpen->outputDate(kLatestArrival, year, month, day);
            }
            if (!m_bareOpen->outputNull(kInTime))
                ++seen.daysWithArrival;
        });
    });
    require(cards == std::size_t(m_first.daysTo(m_last) + 1),
            "bench: the bare sheet has not a card for every day");
    require(timed, "bench: the bare sheet gave no server time");
    if (year != 0)
        seen.latestArrival = QDate(int(year), int(month), int(day));
    m_floorSeen.insert(employee, seen);
}

void WindowWork::compare() const
{
    int compared = 0;
    for (auto it = m_programSeen.constBegin(); it != m_programSeen.constEnd(); ++it) {
        const auto floor = m_floorSeen.constFind(it.key());
        if (floor == m_floorSeen.constEnd())
            continue;
        require(floor->latestArrival == it->latestArrival && floor->daysWithArrival == it->daysWithArrival,
                "bench: the window and the bare sheet read different cards");
        ++compared;
    }
    require(compared > 0, "bench: the window and the bare sheet read no employee alike");
}
