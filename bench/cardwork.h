#pragma once

#include "acceptingprompter.h"
#include "datamodules.h"

#include <firebird/Interface.h>

#include <QDate>

#include <memory>

class BareAttachment;
class BareStatement;
class BenchDatabase;
class CardSheet;
class Samples;

// Opening a never-opened 31-day period, opening one already filled, and a clock-in, on one
// database, once through the program's card sheet and punch code and once with bare fbclient
// calls in the fewest round trips the protocol allows. Every repetition that writes uses an
// employee and period no earlier repetition touched, so that each opening creates all 31
// cards and each clock-in finds an unpunched card.
class CardWork final
{
public:
    CardWork(const BenchDatabase &database, int employees);
    ~CardWork();
    CardWork(const CardWork &) = delete;
    CardWork &operator=(const CardWork &) = delete;

    void programSheetOpen(Samples &samples);
    void bareSheetOpen(Samples &samples);
    // Periods the two openings above filled, taken in turn.
    void programFilledOpen(Samples &samples);
    void bareFilledOpen(Samples &samples);
    void programPunch(Samples &samples);
    void barePunch(Samples &samples);

private:
    struct Period
    {
        int employee;
        int year;
        int month;
    };
    Period periodOf(int slot) const;
    Period nextPeriod();
    Period nextFilledPeriod();
    // An employee whose current period is open with today's card still unpunched.
    int nextPunchEmployee();

    int m_employees;
    int m_periodsUsed = 0;
    int m_filledUsed = 0;
    int m_punchEmployeesUsed = 0;
    std::unique_ptr<DataModules> m_data;
    std::unique_ptr<CardSheet> m_sheet;
    AcceptingPrompter m_prompter;
    std::unique_ptr<BareAttachment> m_bare;
    std::unique_ptr<BareStatement> m_bareCards;
    std::unique_ptr<BareStatement> m_bareFill;
    std::unique_ptr<BareStatement> m_bareTime;
    std::unique_ptr<BareStatement> m_barePunch;
    Firebird::ITransaction *m_bareReads = nullptr;
};
