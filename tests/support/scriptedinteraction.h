#pragma once

#include "interaction.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;

// An interaction that answers from a script and records what it was asked. Nothing modal
// is ever opened: a dialog is handed to the next queued handler, which may fill it and press
// its buttons; its return value is the dialog's result. A question that the script did not
// expect fails the test through the recorded list (unexpected()).
class ScriptedInteraction final : public Interaction
{
public:
    struct Shown
    {
        Icon icon;
        QString text;
        Buttons buttons;
        Button focused;
    };

    // Queued answers, used first in, first out.
    void answer(Button button) { m_answers << button; }
    void answerFile(const QString &path) { m_files << path; }
    void answerFolder(const QString &path) { m_folders << path; }
    void answerColour(std::optional<QColor> colour) { m_colours << colour; }
    void onDialog(std::function<int(QDialog &)> handler) { m_dialogs << std::move(handler); }
    // A typed secret; nothing stands for Cancel.
    void answerSecret(std::optional<QString> secret) { m_secrets << std::move(secret); }
    // The labels of the secrets asked for, in order.
    const QStringList &secretsAsked() const { return m_secretsAsked; }
    // Answers every question whose text begins with the prefix, before the queue is looked at.
    // Such questions are kept in standingQuestions(), not in messages(): a fixture answers a
    // routine question this way for tests that are about something else.
    void answerStanding(const QString &prefix, Button button) { m_standing << qMakePair(prefix, button); }
    const QStringList &standingQuestions() const { return m_standingAsked; }
    void clearStanding() { m_standing.clear(); }

    // What was shown, in order.
    const QList<Shown> &messages() const { return m_messages; }
    QStringList messageTexts() const;
    QString lastMessage() const { return m_messages.isEmpty() ? QString() : m_messages.last().text; }
    const QList<FileRequest> &fileRequests() const { return m_fileRequests; }
    QStringList dialogTitles() const { return m_dialogTitles; }
    // Questions that found no queued answer, and answers left unused.
    QStringList unexpected() const { return m_unexpected; }
    bool allAnswersUsed() const;
    void addUnexpected(const QString &what) { m_unexpected << what; }
    void clear();

    Button message(QWidget *parent, Icon icon, const QString &text, Buttons buttons, Button focused) override;
    QString saveFileName(QWidget *parent, const FileRequest &request) override;
    QString openFileName(QWidget *parent, const FileRequest &request) override;
    QString folderName(QWidget *parent, const QString &title, const QString &start) override;
    std::optional<QColor> colour(QWidget *parent, const QColor &initial, QStringList &customColours) override;
    int exec(QDialog &dialog) override;
    std::optional<QString> secret(QWidget *parent, const QString &title, const QString &label) override;
    // Messages are still recorded; the code under test only asks whether anyone would see them.
    bool unattended() const override { return m_unattended; }
    void setUnattended(bool unattended) { m_unattended = unattended; }

private:
    QList<Button> m_answers;
    QList<QPair<QString, Button>> m_standing;
    QStringList m_standingAsked;
    QStringList m_files;
    QStringList m_folders;
    QList<std::optional<QColor>> m_colours;
    QList<std::function<int(QDialog &)>> m_dialogs;
    QList<std::optional<QString>> m_secrets;
    QStringList m_secretsAsked;
    QList<Shown> m_messages;
    QList<FileRequest> m_fileRequests;
    QStringList m_dialogTitles;
    QStringList m_unexpected;
    bool m_unattended = false;
};
