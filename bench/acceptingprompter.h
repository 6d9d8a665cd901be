#pragma once

#include "punchprompter.h"

// The punch path without dialogs: every confirmation is accepted as offered (remark
// unchanged, no break), and a warning or error is counted so that a refused punch cannot
// pass as a measured one.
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
        breakChoice = 0;
        return true;
    }
    bool confirmRepunch(const QString &) override { return true; }
    void warning(const QString &) override { ++problems; }
    void error(const QString &) override { ++problems; }

    int problems = 0;
};
