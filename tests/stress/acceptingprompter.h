#pragma once

#include "punchprompter.h"

#include <QStringList>

// Answers every punch question as a person pressing OK would, with the first break, and
// keeps what the punch wanted to tell that person.
class AcceptingPrompter final : public PunchPrompter
{
public:
    bool confirmArrival(const QString &, const QDateTime &, const QString &, QString &) override
    {
        return true;
    }
    bool confirmLeaving(const QString &, const QDateTime &, const QString &, const QString &,
                        int &breakChoice, QString &) override
    {
        breakChoice = 1;
        return true;
    }
    bool confirmRepunch(const QString &) override { return true; }
    void warning(const QString &text) override { messages << text; }
    void error(const QString &text) override { messages << text; }

    QStringList messages;
};
