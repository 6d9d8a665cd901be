/*
 * Answers a punch's questions from values fixed at construction, so no call waits for input.
 * Arrival and leaving are accepted every time, their answers going back through the reference
 * parameters, while a re-punch depends on m_overwrite. The console is held by reference and must
 * outlive this object.
 */
#include "consoleprompter.h"

#include "consoleinteraction.h"

ConsolePrompter::ConsolePrompter(ConsoleInteraction &console, std::optional<QString> remark, int breakChoice,
                                 bool overwrite)
    : m_console(console), m_remark(std::move(remark)), m_break(breakChoice), m_overwrite(overwrite)
{}

bool ConsolePrompter::confirmArrival(const QString &, const QDateTime &, const QString &notice,
                                     QString &remark)
{
    // Told on the terminal as the dialog tells it; the punch goes on.
    if (!notice.isEmpty())
        m_console.print(notice);
    // Without a value the caller's remark stays as it was; a given but empty one clears it.
    if (m_remark)
        remark = *m_remark;
    return true;
}

bool ConsolePrompter::confirmLeaving(const QString &, const QDateTime &, const QString &, const QString &,
                                     int &breakChoice, QString &remark)
{
    breakChoice = m_break;
    if (m_remark)
        remark = *m_remark;
    return true;
}

bool ConsolePrompter::confirmRepunch(const QString &)
{
    if (!m_overwrite) {
        // Stays set for the life of the object, so the caller can ask after the punch.
        m_repunchDeclined = true;
        m_console.error(nullptr, QStringLiteral("打刻済みです。"));
    }
    return m_overwrite;
}

void ConsolePrompter::warning(const QString &text)
{
    m_console.warning(nullptr, text);
}

void ConsolePrompter::error(const QString &text)
{
    m_console.error(nullptr, text);
}
