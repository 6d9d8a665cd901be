/*
 * Builds the bilingual --help and usage texts as strings from the tables of CommandReference, so a
 * command or option added there shows up here without a change. overview() walks the command,
 * option, environment and exit status tables, forCommand() expands one command, and both lay out
 * their entries through describe() and wrapped(). Nothing is printed here or kept between calls;
 * the caller gets a finished string.
 */
#include "commandhelp.h"

#include <QTextStream>

namespace CommandHelp {

using namespace CommandReference;

namespace {

constexpr int kWidth = 79;
const QString kIndent = QStringLiteral("      ");

// English sentences broken at blanks so that no line passes kWidth; Japanese lines are left
// to the terminal, since they have no blanks to break at.
QString wrapped(const QString &text, const QString &indent)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the blank before the word: under the six columns of kIndent a line of 66
        // characters still takes a word of 6 (6 + 66 + 1 + 6 = 79), while a word of 7 starts the
        // next line. A word longer than the width stays whole on a line of its own, and the
        // isEmpty() test keeps an empty line from going out before it.
        if (!line.isEmpty() && indent.size() + line.size() + 1 + word.size() > kWidth) {
            lines << indent + line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << indent + line;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A heading's term on its own line, its description in both languages below it.
void describe(QTextStream &out, const QString &term, const Text &text)
{
    out << QStringLiteral("  ") << term << '\n';
    if (!text.ja.isEmpty())
        out << kIndent << text.ja << '\n';
    out << wrapped(text.en, kIndent);
}

QString optionTerm(const Option &option)
{
    return option.isFlag() ? option.name
                           : option.name + QLatin1Char(' ') + option.placeholder(Language::Japanese);
}

QStringList passwordCommands()
{
    QStringList names;
    for (const Command &c : commands()) {
        if (c.asksPassword)
            names << c.name;
    }
    return names;
}

void writePasswordNote(QTextStream &out, const QString &indent)
{
    const Text note = passwordNote();
    out << indent << note.ja << '\n' << wrapped(note.en, indent);
}

} // namespace

QString overview()
{
    QString text;
    QTextStream out(&text);
    // The second line starts under the first one's synopsis; 使い方 takes six columns.
    const QStringList synopsis = ctlSynopsis(Language::Japanese);
    // The first line's heading is 16 columns wide, six for 使い方 and ten for the rest, hence the 16
    // blanks.
    for (qsizetype i = 0; i < synopsis.size(); ++i)
        out << (i == 0 ? QStringLiteral("使い方 / Usage: ") : QString(16, QLatin1Char(' '))) << synopsis.at(i)
            << '\n';
    out << '\n';

    out << QStringLiteral("コマンド / Commands:\n");
    for (const Command &c : commands())
        describe(out, c.synopsis(Language::Japanese), c.summary);

    out << QStringLiteral("\nオプション / Options:\n");
    for (const Option &o : globalOptions())
        describe(out, optionTerm(o), o.description);

    out << QStringLiteral("\n環境変数 / Environment:\n");
    for (const Entry &e : environment()) {
        // programs is tested as a set of bits, so an entry shared with the windows is listed too.
        if (e.programs & Entry::Ctl)
            describe(out, e.name, e.description);
    }

    out << '\n' << passwordCommands().join(QStringLiteral(", ")) << QStringLiteral(":\n");
    writePasswordNote(out, QStringLiteral("  "));

    out << QStringLiteral("\n終了コード / Exit status:\n");
    for (const ExitStatus &s : exitStatuses()) {
        out << QStringLiteral("  %1  ").arg(s.code) << s.meaning.ja << '\n' << wrapped(s.meaning.en, kIndent);
    }
    out << QStringLiteral("\nclocklogctl <コマンド> --help でコマンドごとの説明を表示します。 / "
                          "\"clocklogctl <command> --help\" describes one command.\n");
    out.flush();
    return text;
}

QString usageLine(const Command &command)
{
    return QStringLiteral("使い方 / Usage: clocklogctl [--db 場所] ") + command.synopsis(Language::Japanese) +
           QLatin1Char('\n');
}

QString forCommand(const Command &command)
{
    QString text;
    QTextStream out(&text);
    // usageLine() already ends its line, so this newline leaves a blank one before the
    // description.
    out << usageLine(command) << '\n'
        << command.description.ja << '\n'
        << wrapped(command.description.en, {});
    if (command.asksPassword) {
        out << '\n';
        writePasswordNote(out, {});
    }
    if (!command.options.isEmpty()) {
        out << QStringLiteral("\nオプション / Options:\n");
        for (const Option &o : command.options)
            describe(out, optionTerm(o), o.description);
    }
    out.flush();
    return text;
}

} // namespace CommandHelp
