#include "cardwork.h"

#include "bareattachment.h"
#include "barestatement.h"
#include "benchdatabase.h"
#include "samples.h"

#include "cardsheet.h"
#include "clockpunch.h"

#include <QDateTime>

#include <stdexcept>

namespace {

// The months that make a 31-day period when the company closes at the end of the month.
constexpr int kLongMonths[] = {1, 3, 5, 7, 8, 10, 12};
// Far from the cards the bench writes elsewhere, so that no period was ever opened.
constexpr int kFirstYear = 2040;

// The whole opening of a new period in one statement: the employee's row is locked so that
// two PCs never fill one period twice, the missing days get their cards with keys from the
// sequence, and the period's cards come back as its rows.
const char kFillPeriod[] =
    "EXECUTE BLOCK (EMPLOYEE INTEGER = ?, FIRST_DAY TIMESTAMP = ?, LAST_DAY TIMESTAMP = ?) "
    "RETURNS (CARD_ID INTEGER, SYAIN_ID INTEGER, CARD_DATE TIMESTAMP, IN_TIME TIMESTAMP, "
    "         OUT_TIME TIMESTAMP, KINMU_TIME DOUBLE PRECISION, KYUKEI_TIME DOUBLE PRECISION, "
    "         JITSUDO_TIME DOUBLE PRECISION, BIKOU VARCHAR(100)) "
    "AS DECLARE DAY_START TIMESTAMP; DECLARE LOCKED INTEGER; DECLARE NEW_KEY INTEGER; "
    "BEGIN "
    "  SELECT SYAIN_ID FROM T_SYAIN WHERE SYAIN_ID = :EMPLOYEE WITH LOCK INTO :LOCKED; "
    "  DAY_START = FIRST_DAY; "
    "  WHILE (DAY_START <= LAST_DAY) DO BEGIN "
    "    IF (NOT EXISTS (SELECT 1 FROM T_CLOCKLOG WHERE SYAIN_ID = :EMPLOYEE AND CARD_DATE = :DAY_START)) "
    "THEN "
    "    BEGIN "
    "      EXECUTE PROCEDURE STR_GET_CARD_ID RETURNING_VALUES :NEW_KEY; "
    "      INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) VALUES (:NEW_KEY, :EMPLOYEE, :DAY_START); "
    "    END "
    "    DAY_START = DATEADD(1 DAY TO DAY_START); "
    "  END "
    "  FOR SELECT CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME, OUT_TIME, KINMU_TIME, KYUKEI_TIME, JITSUDO_TIME, "
    "BIKOU "
    "      FROM T_CLOCKLOG WHERE SYAIN_ID = :EMPLOYEE AND CARD_DATE >= :FIRST_DAY AND CARD_DATE <= :LAST_DAY "
    "      ORDER BY CARD_DATE "
    "      INTO :CARD_ID, :SYAIN_ID, :CARD_DATE, :IN_TIME, :OUT_TIME, :KINMU_TIME, :KYUKEI_TIME, "
    ":JITSUDO_TIME, "
    "           :BIKOU "
    "  DO SUSPEND; "
    "END";

void require(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

} // namespace

CardWork::CardWork(const BenchDatabase &database, int employees)
    : m_employees(employees), m_data(database.open()), m_bare(database.bare())
{
    m_sheet = std::make_unique<CardSheet>(m_data->DM_db_m, m_data->DM_db_lookup);
    Firebird::ITransaction *transaction = m_bare->begin();
    m_bareCards =
        m_bare->prepare(transaction, "SELECT * FROM T_CLOCKLOG WHERE SYAIN_ID = ? AND CARD_DATE >= ? "
                                     "AND CARD_DATE <= ? ORDER BY CARD_DATE");
    m_bareFill = m_bare->prepare(transaction, kFillPeriod);
    m_bareTime = m_bare->prepare(transaction, "SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE");
    // The locked read and the write in one: the row is updated only while still unpunched,
    // and its key comes back to say it was.
    m_barePunch = m_bare->prepare(transaction, "UPDATE T_CLOCKLOG SET IN_TIME = ? WHERE SYAIN_ID = ? AND "
                                               "CARD_DATE = ? AND IN_TIME IS NULL RETURNING CARD_ID");
    m_bare->commit(transaction);
    // Reads need no transaction of their own: a read-only read-committed one holds back no
    // garbage collection and sees every commit, so one lasting transaction serves them all,
    // as the program's lasting read transaction serves its readings.
    m_bareReads = m_bare->begin(true);
}

CardWork::~CardWork()
{
    // Statements and the transaction go before their attachment.
    if (m_bareReads)
        m_bare->rollback(m_bareReads);
    m_bareCards.reset();
    m_bareFill.reset();
    m_bareTime.reset();
    m_barePunch.reset();
    m_sheet.reset();
}

// Slots run through all employees before moving to the next long month, and through seven months
// before the next year. With 500 employees, slot 1234 is period 2 and employee 235 (1234 % 500 +
// 1) in May 2040; slot 3500 is period 7, employee 1 in January 2041.
CardWork::Period CardWork::periodOf(int slot) const
{
    const int period = slot / m_employees;
    return {slot % m_employees + 1, kFirstYear + period / 7, kLongMonths[period % 7]};
}

CardWork::Period CardWork::nextPeriod()
{
    return periodOf(m_periodsUsed++);
}

// Walks the used slots from the first one and wraps round: after 3 used periods the slots come as
// 0, 1, 2, 0. Both filled openings advance the same counter, so calls in alternation get
// neighbouring slots.
CardWork::Period CardWork::nextFilledPeriod()
{
    // Without a used period the modulo below would divide by zero.
    require(m_periodsUsed > 0, "bench: no period was filled yet");
    return periodOf(m_filledUsed++ % m_periodsUsed);
}

// Each call uses up one employee, since a card can be clocked in just once; program and bare
// punches together can therefore not exceed the number of employees. The increment comes first
// because employee numbers start at 1.
int CardWork::nextPunchEmployee()
{
    require(m_punchEmployeesUsed < m_employees, "bench: more clock-ins than employees");
    const int employee = ++m_punchEmployeesUsed;
    // The program's own opening makes the cards of today's period; it is not measured.
    CardSheet sheet(m_data->DM_db_m, m_data->DM_db_lookup);
    const auto [year, month] = sheet.monthContaining(QDate::currentDate());
    sheet.setYearMonth(year, month);
    require(sheet.setEmployeeText(BenchDatabase::employeeText(employee)) == CardSheet::OpenResult::Opened,
            "bench: today's period did not open");
    return employee;
}

void CardWork::programSheetOpen(Samples &samples)
{
    const Period p = nextPeriod();
    // A sheet of its own per repetition, so that choosing the period opens nothing yet.
    m_sheet = std::make_unique<CardSheet>(m_data->DM_db_m, m_data->DM_db_lookup);
    m_sheet->setYearMonth(p.year, p.month);
    const QString text = BenchDatabase::employeeText(p.employee);
    CardSheet::OpenResult result = CardSheet::OpenResult::NothingChosen;
    // With the month already set, giving the employee is what opens the period, so this one call
    // is the whole measured work.
    samples.time([&] { result = m_sheet->setEmployeeText(text); });
    require(result == CardSheet::OpenResult::Opened, "bench: the card sheet did not open");
    // Every period comes from kLongMonths, so any other count means the opening was incomplete.
    require(m_sheet->cards().recordCount() == 31, "bench: the opened period has not 31 cards");
}

void CardWork::bareSheetOpen(Samples &samples)
{
    const Period p = nextPeriod();
    std::size_t cards = 0;
    samples.time([&] {
        Firebird::ITransaction *transaction = m_bare->begin();
        // Parameters count from 0 in the order of the block's header: employee, first day, last
        // day.
        m_bareFill->setInt(0, p.employee);
        m_bareFill->setTimestamp(1, unsigned(p.year), unsigned(p.month), 1);
        m_bareFill->setTimestamp(2, unsigned(p.year), unsigned(p.month), 31);
        cards = m_bareFill->fetchAll(transaction);
        // The commit belongs to the measured work: it makes the new cards permanent and releases
        // the lock on the employee's row.
        m_bare->commit(transaction);
    });
    require(cards == 31, "bench: the bare opening returned no 31 cards");
}

// The same steps as programSheetOpen(), on a period whose cards exist already, so the difference
// between the two is the cost of creating them.
void CardWork::programFilledOpen(Samples &samples)
{
    const Period p = nextFilledPeriod();
    m_sheet = std::make_unique<CardSheet>(m_data->DM_db_m, m_data->DM_db_lookup);
    m_sheet->setYearMonth(p.year, p.month);
    const QString text = BenchDatabase::employeeText(p.employee);
    CardSheet::OpenResult result = CardSheet::OpenResult::NothingChosen;
    samples.time([&] { result = m_sheet->setEmployeeText(text); });
    require(result == CardSheet::OpenResult::Opened, "bench: the filled card sheet did not open");
    require(m_sheet->cards().recordCount() == 31, "bench: the filled period has not 31 cards");
}

void CardWork::bareFilledOpen(Samples &samples)
{
    const Period p = nextFilledPeriod();
    std::size_t cards = 0;
    samples.time([&] {
        m_bareCards->setInt(0, p.employee);
        m_bareCards->setTimestamp(1, unsigned(p.year), unsigned(p.month), 1);
        m_bareCards->setTimestamp(2, unsigned(p.year), unsigned(p.month), 31);
        cards = m_bareCards->fetchAll(m_bareReads);
    });
    require(cards == 31, "bench: the bare filled period has not 31 cards");
}

void CardWork::programPunch(Samples &samples)
{
    const int employee = nextPunchEmployee();
    // Opening the sheet is preparation for the punch and stays outside the timing; the cards were
    // made by nextPunchEmployee().
    m_sheet = std::make_unique<CardSheet>(m_data->DM_db_m, m_data->DM_db_lookup);
    const auto [year, month] = m_sheet->monthContaining(QDate::currentDate());
    m_sheet->setYearMonth(year, month);
    require(m_sheet->setEmployeeText(BenchDatabase::employeeText(employee)) == CardSheet::OpenResult::Opened,
            "bench: the punch's card sheet did not open");
    ClockPunch punch(*m_sheet, m_data->DM_db_m, m_data->DM_db_lookup, m_prompter);
    ClockPunch::Result result;
    samples.time([&] {
        // Asking the server for the time is part of a clock-in, so it is timed; barePunch() makes
        // the matching query.
        const QDateTime now = m_data->DM_db_m.GET_SERVER_TIME();
        result = punch.A_IN_TIME(now);
    });
    require(result.outcome == ClockPunch::Outcome::Stored && m_prompter.problems == 0,
            "bench: the clock-in was not stored");
}

void CardWork::barePunch(Samples &samples)
{
    const int employee = nextPunchEmployee();
    const QDate today = QDate::currentDate();
    samples.time([&] {
        Firebird::ITransaction *transaction = m_bare->begin();
        // This fetch stands for the program's time query. The value written below is taken from
        // the local clock, to the minute.
        m_bareTime->fetchFirst(transaction);
        const QTime now = QTime::currentTime();
        m_barePunch->setTimestamp(0, unsigned(today.year()), unsigned(today.month()), unsigned(today.day()),
                                  unsigned(now.hour()), unsigned(now.minute()));
        m_barePunch->setInt(1, employee);
        // No hour or minute is given here, because the card is looked up by its day.
        m_barePunch->setTimestamp(2, unsigned(today.year()), unsigned(today.month()), unsigned(today.day()));
        m_barePunch->execute(transaction);
        // An UPDATE with RETURNING that matches no row gives a null key, which means the card was
        // missing or already punched. The check comes before the commit, so such a repetition is
        // never committed.
        require(!m_barePunch->outputNull(0), "bench: no unpunched card");
        m_bare->commit(transaction);
    });
}
