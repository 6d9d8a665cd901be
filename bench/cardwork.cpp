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
    m_bareCardKey = m_bare->prepare(transaction, "EXECUTE PROCEDURE STR_GET_CARD_ID");
    m_bareInsert = m_bare->prepare(transaction,
                                   "INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) VALUES (?, ?, ?)");
    m_bareTime = m_bare->prepare(transaction, "SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE");
    m_bareLock =
        m_bare->prepare(transaction, "SELECT CARD_ID, IN_TIME FROM T_CLOCKLOG WHERE SYAIN_ID = ? AND "
                                     "CARD_DATE = ? WITH LOCK");
    m_bareUpdate = m_bare->prepare(transaction, "UPDATE T_CLOCKLOG SET IN_TIME = ? WHERE CARD_ID = ?");
    m_bare->commit(transaction);
}

CardWork::~CardWork()
{
    // Statements go before their attachment.
    m_bareCards.reset();
    m_bareCardKey.reset();
    m_bareInsert.reset();
    m_bareTime.reset();
    m_bareLock.reset();
    m_bareUpdate.reset();
    m_sheet.reset();
}

CardWork::Period CardWork::nextPeriod()
{
    const int slot = m_periodsUsed++;
    const int period = slot / m_employees;
    return {slot % m_employees + 1, kFirstYear + period / 7, kLongMonths[period % 7]};
}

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
    samples.time([&] { result = m_sheet->setEmployeeText(text); });
    require(result == CardSheet::OpenResult::Opened, "bench: the card sheet did not open");
    require(m_sheet->cards().recordCount() == 31, "bench: the opened period has not 31 cards");
}

void CardWork::bareSheetOpen(Samples &samples)
{
    const Period p = nextPeriod();
    samples.time([&] {
        Firebird::ITransaction *transaction = m_bare->begin();
        m_bareCards->setInt(0, p.employee);
        m_bareCards->setTimestamp(1, unsigned(p.year), unsigned(p.month), 1);
        m_bareCards->setTimestamp(2, unsigned(p.year), unsigned(p.month), 31);
        m_bareCards->fetchAll(transaction);
        for (unsigned day = 1; day <= 31; ++day) {
            m_bareCardKey->execute(transaction);
            m_bareInsert->setInt(0, m_bareCardKey->outputInt(0));
            m_bareInsert->setInt(1, p.employee);
            m_bareInsert->setTimestamp(2, unsigned(p.year), unsigned(p.month), day);
            m_bareInsert->execute(transaction);
        }
        m_bare->commit(transaction);
    });
}

void CardWork::programPunch(Samples &samples)
{
    const int employee = nextPunchEmployee();
    m_sheet = std::make_unique<CardSheet>(m_data->DM_db_m, m_data->DM_db_lookup);
    const auto [year, month] = m_sheet->monthContaining(QDate::currentDate());
    m_sheet->setYearMonth(year, month);
    require(m_sheet->setEmployeeText(BenchDatabase::employeeText(employee)) == CardSheet::OpenResult::Opened,
            "bench: the punch's card sheet did not open");
    ClockPunch punch(*m_sheet, m_data->DM_db_m, m_data->DM_db_lookup, m_prompter);
    ClockPunch::Result result;
    samples.time([&] {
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
        m_bareTime->fetchFirst(transaction);
        m_bareLock->setInt(0, employee);
        m_bareLock->setTimestamp(1, unsigned(today.year()), unsigned(today.month()), unsigned(today.day()));
        require(m_bareLock->fetchFirst(transaction) && m_bareLock->outputNull(1), "bench: no unpunched card");
        const QTime now = QTime::currentTime();
        m_bareUpdate->setTimestamp(0, unsigned(today.year()), unsigned(today.month()), unsigned(today.day()),
                                   unsigned(now.hour()), unsigned(now.minute()));
        m_bareUpdate->setInt(1, m_bareLock->outputInt(0));
        m_bareUpdate->execute(transaction);
        m_bare->commit(transaction);
    });
}
