#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// One row of the correction history: a card as it was before and after one insert, update
// or delete, with who made the change and the employee as they were named at that moment.
// The database's triggers write these rows; nothing in the program changes them. The closing
// and reopening of a pay period are rows of the same history, without a card or employee:
// their card date is the period's first day.
struct CardChange
{
    enum class Kind { Inserted, Updated, Deleted, Closed, Reopened };

    // The items of a card that the history follows.
    struct Values
    {
        QDateTime inTime;
        QDateTime outTime;
        std::optional<double> kyukeiTime;
        std::optional<QString> bikou;
    };

    qint64 id = 0;
    QDateTime changedAt; // the database server's clock
    Kind kind = Kind::Updated;
    int cardId = 0;
    std::optional<int> syainId;
    QString syainCode;
    QString syainName;
    QDate cardDate;
    Values before;
    Values after;
    QString user; // the database user
    QString pc;   // "host program", or the client's address for other programs
    // What ClockLog made the change as: "punch", "edit", "delete", "close" or "reopen"; empty for a change
    // made outside ClockLog (another program, an older version).
    QString changeKind;
    QString reason; // why a correction was made, as typed in the card editor; empty for none
    // A closed or reopened period: its month ("YYYY-MM") and last day.
    QString periodMonth;
    QDate periodLast;
};
