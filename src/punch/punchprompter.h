#pragma once

#include <QDateTime>
#include <QString>

// The questions a punch asks on its way. The card sheet answers them with its dialogs and
// message boxes; the command-line tool answers without asking anybody.
class PunchPrompter
{
public:
    virtual ~PunchPrompter() = default;

    // The clock-in confirmation: the rounded arrival, a notice of the employee's forgotten
    // clock-outs (empty when there are none; it never stops the punch), the remark to edit (it
    // starts with the card's remark). False when cancelled. A returned remark must be
    // encodable.
    virtual bool confirmArrival(const QString &employeeText, const QDateTime &arrival, const QString &notice,
                                QString &remark) = 0;
    // The clock-out confirmation with the break choice: 0 none, 1 and 2 the company's
    // lengths, captioned as given. breakChoice comes in as the choice to offer first (the
    // card's break when a clock-out is punched again) and goes out as the one made.
    virtual bool confirmLeaving(const QString &employeeText, const QDateTime &leaving,
                                const QString &break1Caption, const QString &break2Caption, int &breakChoice,
                                QString &remark) = 0;
    // A Yes/No warning before a punched time is overwritten; true only for Yes.
    virtual bool confirmRepunch(const QString &question) = 0;
    virtual void warning(const QString &text) = 0;
    virtual void error(const QString &text) = 0;
};
