#pragma once

#include "interaction.h"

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
};
