#pragma once

#include "datamodules.h"
#include "settingscopies.h"

#include <firebird/Interface.h>

#include <QDate>
#include <QHash>

#include <memory>

class BareAttachment;
class BareStatement;
class BenchDatabase;
class CardSheet;
class Samples;
class TimeSource;

// The card window's opening of an employee's sheet when the employee is chosen, on a period
// every employee's cards fill already: once through the classes the window calls, in the
// window's order (the sheet's reading with the latest arrival after the period, the punch
// clock at the first opening, the totals), and once as one prepared statement that hands over the same: the
// period's cards, the server's time and the latest later arrival. Each repetition takes the next employee,
// the program and the floor alike, so that both read the same sheets.
class WindowWork final
{
public:
    // The period of year and month must hold every employee's cards of every day.
    WindowWork(const BenchDatabase &database, int employees, int year, int month);
    ~WindowWork();
    WindowWork(const WindowWork &) = delete;
    WindowWork &operator=(const WindowWork &) = delete;

    void programOpen(Samples &samples);
    void bareOpen(Samples &samples);
    // Throws when the two sides read another latest arrival or another count of days with an
    // arrival for one employee: the floor would then not deliver what the window shows.
    void compare() const;

private:
    struct Seen
    {
        QDate latestArrival;
        int daysWithArrival = 0;
    };
    int nextEmployee(int &used) const;

    int m_employees;
    QDate m_first;
    QDate m_last;
    int m_programUsed = 0;
    int m_floorUsed = 0;
    QHash<int, Seen> m_programSeen;
    QHash<int, Seen> m_floorSeen;
    std::unique_ptr<DataModules> m_data;
    std::unique_ptr<CardSheet> m_sheet;
    // The main window's punch clock, with the settings that make the database server the
    // time source.
    SettingsCopies m_settings;
    std::unique_ptr<TimeSource> m_clock;
    // The day the window's clock keeps once it asked the punch clock.
    QDate m_clockDay;
    std::unique_ptr<BareAttachment> m_bare;
    std::unique_ptr<BareStatement> m_bareOpen;
    Firebird::ITransaction *m_bareReads = nullptr;
};
