/*
 * Replays queued answers in place of a user and logs what the code under test asked. Each request
 * takes the first entry from the queue for its kind; if that queue is empty, the request is noted
 * as unexpected and gets a declining reply, so the code can run on and the test can check the list
 * afterwards. Standing answers are tried before the queue and are not used up.
 */
#include "scriptedinteraction.h"

#include <QDialog>

QStringList ScriptedInteraction::messageTexts() const
{
    QStringList texts;
    for (const Shown &m : m_messages)
        texts << m.text;
    return texts;
}

bool ScriptedInteraction::allAnswersUsed() const
{
    return m_answers.isEmpty() && m_files.isEmpty() && m_folders.isEmpty() && m_colours.isEmpty() &&
           m_dialogs.isEmpty() && m_secrets.isEmpty();
}

// Assigning a fresh object also resets the unattended flag and the logs, and covers members added
// later.
void ScriptedInteraction::clear()
{
    // Standing answers belong to the fixture, not to one step of a test.
    const auto standing = m_standing;
    *this = ScriptedInteraction();
    m_standing = standing;
}

Interaction::Button ScriptedInteraction::message(QWidget *, Icon icon, const QString &text, Buttons buttons,
                                                 Button focused)
{
    for (const auto &[prefix, button] : std::as_const(m_standing)) {
        // The first matching prefix wins, in the order added. A message with only OK is not
        // matched, so it is still recorded below.
        if (buttons != Buttons(Ok) && text.startsWith(prefix)) {
            m_standingAsked << text;
            return button;
        }
    }
    m_messages << Shown{icon, text, buttons, focused};
    // A message with only OK needs no answer.
    if (buttons == Buttons(Ok))
        return Ok;
    if (m_answers.isEmpty()) {
        m_unexpected << QStringLiteral("question: ") + text;
        return buttons.testFlag(Cancel) ? Cancel : No;
    }
    const Button answer = m_answers.takeFirst();
    // A button that was not offered is noted but returned all the same.
    if (!buttons.testFlag(answer))
        m_unexpected << QStringLiteral("answer not offered: ") + text;
    return answer;
}

QString ScriptedInteraction::saveFileName(QWidget *, const FileRequest &request)
{
    // Save and open dialogs share one queue of paths, so a test must queue them in the order in
    // which the dialogs appear.
    m_fileRequests << request;
    if (m_files.isEmpty()) {
        m_unexpected << QStringLiteral("save dialog: ") + request.title;
        return {};
    }
    return m_files.takeFirst();
}

QString ScriptedInteraction::openFileName(QWidget *, const FileRequest &request)
{
    m_fileRequests << request;
    if (m_files.isEmpty()) {
        m_unexpected << QStringLiteral("open dialog: ") + request.title;
        return {};
    }
    return m_files.takeFirst();
}

QString ScriptedInteraction::folderName(QWidget *, const QString &title, const QString &)
{
    if (m_folders.isEmpty()) {
        m_unexpected << QStringLiteral("folder dialog: ") + title;
        return {};
    }
    return m_folders.takeFirst();
}

std::optional<QColor> ScriptedInteraction::colour(QWidget *, const QColor &, QStringList &)
{
    if (m_colours.isEmpty()) {
        m_unexpected << QStringLiteral("colour dialog");
        return std::nullopt;
    }
    return m_colours.takeFirst();
}

int ScriptedInteraction::exec(QDialog &dialog)
{
    m_dialogTitles << dialog.windowTitle();
    if (m_dialogs.isEmpty()) {
        m_unexpected << QStringLiteral("dialog: ") + dialog.windowTitle();
        return QDialog::Rejected;
    }
    // The handler leaves the queue before it runs, so a dialog opened from inside it gets the next
    // handler.
    const auto handler = m_dialogs.takeFirst();
    return handler(dialog);
}

std::optional<QString> ScriptedInteraction::secret(QWidget *, const QString &title, const QString &label)
{
    m_secretsAsked << label;
    if (m_secrets.isEmpty()) {
        m_unexpected << QStringLiteral("secret: ") + title;
        return std::nullopt;
    }
    return m_secrets.takeFirst();
}
