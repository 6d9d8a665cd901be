#pragma once

#include "agreementmonitor.h"
#include "fbcolumn.h"
#include "japaneseholidays.h"
#include "payperiod.h"
#include "workinghours.h"
#include "workingtimerules.h"

#include <QList>
#include <QString>

#include <optional>

class FbConnection;

// The month's statutory hours and the 36 agreement's figures of every employee, read from
// the database without a window, for clocklogctl and the windows alike. Each report runs a
// fixed number of statements whatever the number of employees or months: the rules, the
// imported holidays (one statement with the rules for the agreement), the employees and the
// cards of the whole range, each bounded by date.
namespace WorkingTimeReport {

struct Employee
{
    int syainId = 0;
    QString code;
    QString name;
};

struct SummaryLine
{
    Employee employee;
    WorkingHours::Summary summary;
};

struct AgreementLine
{
    Employee employee;
    AgreementMonitor::Figures figures;
};

// Which employees: the active ones, plus a retired one who has cards in the period; or the
// one with this code, retired or not.
struct Scope
{
    std::optional<QString> code;
};

// The statement that reads the punched cards of S_DATE..E_DATE in the scope (SYAIN_CD), or
// of one employee (SYAIN_ID), by employee and date.
QString cardsStatement(const Scope &scope, bool oneSyainId);

// shimebi: the company's closing day, as the card sheet takes it. Throws FbError.
QList<SummaryLine> summaries(FbConnection &db, const PayPeriod::YearMonth &month, const QString &shimebi,
                             const Scope &scope = {});
QList<AgreementLine> agreement(FbConnection &db, const PayPeriod::YearMonth &month, const QString &shimebi,
                               const Scope &scope = {});
// The 36 agreement's figures of one employee known by key, as agreement() gives them for his
// code: two statements, the rules with the holidays and his cards.
AgreementMonitor::Figures agreementOf(FbConnection &db, const PayPeriod::YearMonth &month,
                                      const QString &shimebi, int syainId);
// The same figures, and with them the employee's punched cards (those with an arrival or a
// leaving) from cardsFrom or the agreement's own first day, whichever is earlier, to the
// period's end, in date order: what the clock-in needs for its notices, in the same two
// statements.
// With a card sheet's period (sheetFirst..sheetLast) the same statement reads every card of
// the employee through it too, whole, and hands over that period's cards as the sheet's own
// statement reads them (sheetCards): a clock-in brings its sheet up to date from them.
struct AgreementWithCards
{
    AgreementMonitor::Figures figures;
    QList<WorkingHours::Card> cards;
    QDate cardsFrom; // the first day the cards were read from
    FbResult sheetCards;
};
AgreementWithCards agreementWithCards(FbConnection &db, const PayPeriod::YearMonth &month,
                                      const QString &shimebi, int syainId, const QDate &cardsFrom,
                                      const QDate &sheetFirst = {}, const QDate &sheetLast = {});

// What one employee's card sheet of a period needs besides its own cards to show its
// statutory hours and its 36 agreement status: the rules, the holidays, the cards of the
// week's days before the period, and the figures of the other months the monitor looks at.
// Two statements: the rules with the holidays, and the cards before the period.
struct SheetContext
{
    WorkingTimeRules rules;
    HolidayCalendar calendar;
    QDate first; // the period
    QDate last;
    QList<WorkingHours::Card> weekBefore;
    QList<AgreementMonitor::Period> otherPeriods;
};
SheetContext sheetContext(FbConnection &db, int syainId, const PayPeriod::YearMonth &month,
                          const QString &shimebi);

// The sheet's figures from its own cards (those of first..last) and the context.
struct SheetFigures
{
    QList<WorkingHours::CardHours> hours; // one per sheet card, in the order given
    WorkingHours::Summary summary;
    AgreementMonitor::Figures agreement;
};
SheetFigures sheetFigures(const SheetContext &context, const PayPeriod::YearMonth &month,
                          const QList<WorkingHours::Card> &sheetCards);

// Whether an employee of this code exists; the lookup of --code.
std::optional<Employee> employee(FbConnection &db, const QString &code);

// Turns stored card values into the rules' card.
WorkingHours::Card card(const QDate &date, const QVariant &in, const QVariant &out, const QVariant &work,
                        const QVariant &brk, const QVariant &actual);

} // namespace WorkingTimeReport
