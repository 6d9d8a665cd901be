#pragma once

#include "acceptingprompter.h"
#include "datamodules.h"

#include <QDate>

#include <memory>

class BareAttachment;
class BareStatement;
class BenchDatabase;
class CardSheet;
class Samples;

// Opening a never-opened 31-day period and a clock-in, on one database, once through the
// program's card sheet and punch code and once with bare fbclient calls. Every repetition
// uses an employee and period no earlier repetition touched, so that each opening creates all
// 31 cards and each clock-in finds an unpunched card.
class CardWork final
{
public:
    CardWork(const BenchDatabase &database, int employees);
    ~CardWork();
    CardWork(const CardWork &) = delete;
    CardWork &operator=(const CardWork &) = delete;

    void programSheetOpen(Samples &samples);
    void bareSheetOpen(Samples &samples);
    void programPunch(Samples &samples);
    void barePunch(Samples &samples);

private:
    struct Period
    {
        int employee;
        int year;
        int month;
    };
    Period nextPeriod();
    // An employee whose current period is open with today's card still unpunched.
    int nextPunchEmployee();

    int m_employees;
    int m_periodsUsed = 0;
    int m_punchEmployeesUsed = 0;
    std::unique_ptr<DataModules> m_data;
    std::unique_ptr<CardSheet> m_sheet;
    AcceptingPrompter m_prompter;
    std::unique_ptr<BareAttachment> m_bare;
    std::unique_ptr<BareStatement> m_bareCards;
    std::unique_ptr<BareStatement> m_bareCardKey;
    std::unique_ptr<BareStatement> m_bareInsert;
    std::unique_ptr<BareStatement> m_bareTime;
    std::unique_ptr<BareStatement> m_bareLock;
    std::unique_ptr<BareStatement> m_bareUpdate;
};
