#pragma once

#include "interaction.h"

class QFileDialog;
class QMessageBox;

// The program's interaction: Qt's message boxes and dialogs, Japanese texts on the buttons.
class QtInteraction final : public Interaction
{
public:
    Button message(QWidget *parent, Icon icon, const QString &text, Buttons buttons, Button focused) override;
    QString saveFileName(QWidget *parent, const FileRequest &request) override;
    QString openFileName(QWidget *parent, const FileRequest &request) override;
    QString folderName(QWidget *parent, const QString &title, const QString &start) override;
    std::optional<QColor> colour(QWidget *parent, const QColor &initial, QStringList &customColours) override;
    int exec(QDialog &dialog) override;
    std::optional<QString> secret(QWidget *parent, const QString &title, const QString &label) override;

    // While set, nothing is shown: a message is logged and answered as its escape button
    // would answer it, and every dialog counts as cancelled. The program sets it while it
    // ends on a termination signal, when nobody may be there to answer.
    void setUnattended(bool unattended) { m_unattended = unattended; }
    bool unattended() const override { return m_unattended; }

    // What every file dialog of the program gets before it is shown: descriptions that name
    // their patterns shown once, the detail view's size and date columns wide enough for
    // their texts in the dialog's font.
    static void prepareFileDialog(QFileDialog &dialog, const FileRequest &request);
    // A message box at least as wide as its title needs beside the window manager's
    // buttons, so that a short message does not cut its own title.
    static void fitTitle(QMessageBox &box);
    // After a modal dialog: the window it belongs to becomes the active one again.
    static void giveBackActivation(const QDialog &dialog);

private:
    bool m_unattended = false;
};
