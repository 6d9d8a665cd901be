#pragma once

#include "interaction.h"

#include <QStringList>

#include <functional>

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
    // Typed on the terminal without echo; nothing without one.
    std::optional<QString> secret(QWidget *parent, const QString &title, const QString &label) override;
    // Where secrets come from for the whole process (tests answer them); the terminal by default.
    using SecretReader = std::function<std::optional<QString>(const QString &label)>;
    static void setSecretReader(SecretReader reader);

    // Errors and warnings shown so far.
    int problems() const { return m_problems; }
    void print(const QString &text);
    // The terminal's bell, rung this many times.
    void bell(int times);

private:
    QTextStream &m_err;
    int m_problems = 0;
};
