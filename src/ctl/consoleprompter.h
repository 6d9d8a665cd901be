#pragma once

#include "punchprompter.h"

#include <optional>

class ConsoleInteraction;

// A punch's questions answered from the command line's options: the remark replaces the
// card's when given, the break is the one chosen, and a punched time is overwritten only when
// --overwrite was given (and the company allows re-punching, which the punch checks first).
class ConsolePrompter final : public PunchPrompter
{
public:
    ConsolePrompter(ConsoleInteraction &console, std::optional<QString> remark, int breakChoice,
                    bool overwrite);

    bool confirmArrival(const QString &employeeText, const QDateTime &arrival, const QString &notice,
                        QString &remark) override;
    bool confirmLeaving(const QString &employeeText, const QDateTime &leaving, const QString &break1Caption,
                        const QString &break2Caption, int &breakChoice, QString &remark) override;
    bool confirmRepunch(const QString &question) override;
    void warning(const QString &text) override;
    void error(const QString &text) override;

    // True when a punched time was kept because --overwrite was not given.
    bool repunchDeclined() const { return m_repunchDeclined; }

private:
    ConsoleInteraction &m_console;
    std::optional<QString> m_remark;
    int m_break;
    bool m_overwrite;
    bool m_repunchDeclined = false;
};
