#pragma once

#include "interaction.h"

#include <QStringList>

class QTextStream;

// The interaction of the command-line tool: every message goes to standard error as one
// line per message line, and nobody is there to answer: questions are answered No (or Cancel)
// and no dialog is ever shown.
class ConsoleInteraction final : public Interaction
{
public:
    explicit ConsoleInteraction(QTextStream &err);

    Button message(QWidget *parent, Icon icon, const QString &text, Buttons buttons, Button focused) override;
    QString saveFileName(QWidget *parent, const FileRequest &request) override;
    QString openFileName(QWidget *parent, const FileRequest &request) override;
    QString folderName(QWidget *parent, const QString &title, const QString &start) override;
    std::optional<QColor> colour(QWidget *parent, const QColor &initial, QStringList &customColours) override;
    int exec(QDialog &dialog) override;

    // Errors and warnings shown so far.
    int problems() const { return m_problems; }
    void print(const QString &text);
    // The terminal's bell, rung this many times.
    void bell(int times);

private:
    QTextStream &m_err;
    int m_problems = 0;
};
