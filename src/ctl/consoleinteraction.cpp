/*
 * Handles the program's interaction requests with nobody to click: messages become text on the
 * caller's stream, file, colour and dialog requests come back refused at once, and secret() alone
 * asks for input. The stream and problem count belong to each object, while the secret reader is
 * shared by the whole process.
 */
#include "consoleinteraction.h"
#include "adminpassword.h"

#include <QDialog>
#include <QTextStream>

ConsoleInteraction::ConsoleInteraction(QTextStream &err) : m_err(err) {}

void ConsoleInteraction::print(const QString &text)
{
    // Messages are written for boxes: their line breaks become plain new lines, and the
    // empty lines between paragraphs are dropped so that a message stays compact.
    const QStringList lines =
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Trimming serves only the test, so a printed line keeps its indentation.
        if (!line.trimmed().isEmpty())
            m_err << line << '\n';
    }
    m_err.flush();
}

Interaction::Button ConsoleInteraction::message(QWidget *, Icon icon, const QString &text, Buttons buttons,
                                                Button)
{
    if (icon == Icon::Error || icon == Icon::Warning)
        ++m_problems;
    print(text);
    // The order matters: a set holding both Cancel and No yields Cancel, and one with neither
    // yields Ok, whether offered or not.
    if (buttons.testFlag(Cancel))
        return Cancel;
    if (buttons.testFlag(No))
        return No;
    return Ok;
}

QString ConsoleInteraction::saveFileName(QWidget *, const FileRequest &)
{
    return {};
}

QString ConsoleInteraction::openFileName(QWidget *, const FileRequest &)
{
    return {};
}

QString ConsoleInteraction::folderName(QWidget *, const QString &, const QString &)
{
    return {};
}

std::optional<QColor> ConsoleInteraction::colour(QWidget *, const QColor &, QStringList &)
{
    return std::nullopt;
}

int ConsoleInteraction::exec(QDialog &)
{
    return QDialog::Rejected;
}

void ConsoleInteraction::bell(int times)
{
    for (int i = 0; i < times; ++i)
        m_err << '\a';
    m_err.flush();
}

namespace {
ConsoleInteraction::SecretReader &secretReader()
{
    // Starts empty, which secret() takes as "use the terminal"; setting an empty reader restores
    // that.
    static ConsoleInteraction::SecretReader reader;
    return reader;
}
} // namespace

void ConsoleInteraction::setSecretReader(SecretReader reader)
{
    secretReader() = std::move(reader);
}

std::optional<QString> ConsoleInteraction::secret(QWidget *, const QString &, const QString &label)
{
    if (secretReader())
        return secretReader()(label);
    return AdminPassword::readHidden(m_err, label + QStringLiteral(": "));
}
