/*
 * Renders two manual pages as groff source from the command reference. clocklogctl() and
 * clocklog() follow the same order: header, synopsis, description, commands, then
 * closingSections() for the rest. The helpers append to one stream, and since groff knows a macro
 * only at the start of a line, each piece has to end with a newline. Descriptions pass through
 * Roff::escaped() and usage lines through Roff::synopsis(), while the macros around them are
 * written raw.
 */
#include "manpages.h"

#include "roff.h"

#include "commandreference.h"

#include <QTextStream>

namespace ManPages {

using namespace CommandReference;

namespace {

void header(QTextStream &out, const QString &program, const QString &title, const Release &release)
{
    // The first line is a groff comment. In .TH the date is the third argument and the version
    // goes into the quoted fourth, as in "ClockLog 1.2.0". The NAME line keeps the form "name \-
    // title", which man page indexers read.
    out << QStringLiteral(".\\\" Made by tools/manpages from src/ctl/commandreference.cpp; edit that file.\n")
        << QStringLiteral(".TH %1 1 %2 \"ClockLog %3\" \"User Commands\"\n")
               .arg(program.toUpper(), release.date, release.version)
        << QStringLiteral(".SH NAME\n") << program << QStringLiteral(" \\- ") << Roff::escaped(title) << '\n';
}

void synopsis(QTextStream &out, const QStringList &lines)
{
    out << QStringLiteral(".SH SYNOPSIS\n");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // groff fills lines into one paragraph, so usage lines need a break between them; none
        // goes before the first.
        if (i > 0)
            out << QStringLiteral(".br\n");
        out << Roff::synopsis(lines.at(i)) << '\n';
    }
}

void paragraphs(QTextStream &out, const QString &section, const QStringList &texts)
{
    out << QStringLiteral(".SH ") << section << '\n';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out << QStringLiteral(".PP\n");
        out << Roff::escaped(texts.at(i)) << '\n';
    }
}

QString optionTerm(const Option &option)
{
    // Gives a flag as its bare name and other options as name and placeholder, such as "--out
    // FILE". Roff::synopsis() then sets the name bold and the upper-case placeholder italic.
    return Roff::synopsis(option.isFlag()
                              ? option.name
                              : option.name + QLatin1Char(' ') + option.placeholder(Language::English));
}

void optionList(QTextStream &out, const QList<Option> &options)
{
    // .TP takes the next input line as the tag and what follows as its indented text, so the term
    // must stay on one line.
    for (const Option &o : options)
        out << QStringLiteral(".TP\n") << optionTerm(o) << '\n' << Roff::escaped(o.description.en) << '\n';
}

void entries(QTextStream &out, const QString &section, const QList<Entry> &list, Entry::Programs program)
{
    out << QStringLiteral(".SH ") << section << '\n';
    for (const Entry &e : list) {
        // The programs are bit flags: an entry that carries both bits appears on both pages.
        if (e.programs & program) {
            out << QStringLiteral(".TP\n.I ") << Roff::escaped(e.name) << '\n'
                << Roff::escaped(e.description.en) << '\n';
        }
    }
}

void exitStatus(QTextStream &out, const QList<ExitStatus> &statuses)
{
    out << QStringLiteral(".SH \"EXIT STATUS\"\n");
    for (const ExitStatus &s : statuses)
        out << QStringLiteral(".TP\n.B %1\n").arg(s.code) << Roff::escaped(s.meaning.en) << '\n';
}

void examples(QTextStream &out, const QList<Example> &list)
{
    out << QStringLiteral(".SH EXAMPLES\n");
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out << QStringLiteral(".PP\n");
        // .EX turns filling off so that the command line prints as written, and .RS indents it;
        // .EE and .RE undo them in reverse order.
        out << Roff::escaped(list.at(i).comment) << QStringLiteral("\n.PP\n.RS\n.EX\n")
            << Roff::escaped(list.at(i).commandLine) << QStringLiteral("\n.EE\n.RE\n");
    }
}

// What both pages have after their commands, each from its own lists.
struct Closing
{
    // The lists are held by reference, so they must outlive this object. Both callers build it
    // within the call to closingSections(); do not store one.
    const QList<Option> &options;
    Entry::Programs program;
    const QList<ExitStatus> &exitStatuses;
    const QList<Example> &examples;
    QString seeAlso;
};

void closingSections(QTextStream &out, const Closing &closing)
{
    out << QStringLiteral(".SH OPTIONS\n");
    optionList(out, closing.options);
    entries(out, QStringLiteral("ENVIRONMENT"), environment(), closing.program);
    entries(out, QStringLiteral("FILES"), files(), closing.program);
    exitStatus(out, closing.exitStatuses);
    examples(out, closing.examples);
    // .BR alternates bold and roman and joins its arguments without a space, which prints
    // "clocklog(1)" with only the name bold.
    out << QStringLiteral(".SH \"SEE ALSO\"\n.BR ") << closing.seeAlso << QStringLiteral(" (1)\n");
}

} // namespace

QString clocklogctl(const Release &release)
{
    QString page;
    QTextStream out(&page);
    header(out, QStringLiteral("clocklogctl"), ctlTitle(), release);
    synopsis(out, ctlSynopsis(Language::English));
    paragraphs(out, QStringLiteral("DESCRIPTION"), ctlDescription());

    out << QStringLiteral(".SH COMMANDS\n");
    for (const Command &c : commands()) {
        out << QStringLiteral(".TP\n") << Roff::synopsis(c.synopsis(Language::English)) << '\n'
            << Roff::escaped(c.description.en) << '\n';
        // No macro comes between, so the note runs on in the command's own paragraph.
        if (c.asksPassword)
            out << Roff::escaped(passwordNote().en) << '\n';
        if (!c.options.isEmpty()) {
            // Nests the options under their command. Without the closing .RE the next command
            // would be indented as well.
            out << QStringLiteral(".RS\n");
            optionList(out, c.options);
            out << QStringLiteral(".RE\n");
        }
    }

    closingSections(out,
                    {globalOptions(), Entry::Ctl, exitStatuses(), ctlExamples(), QStringLiteral("clocklog")});
    out.flush();
    return page;
}

QString clocklog(const Release &release)
{
    QString page;
    QTextStream out(&page);
    header(out, QStringLiteral("clocklog"), guiTitle(), release);
    // The usage line is put together here from the options, each as "[name placeholder]".
    // Roff::synopsis() keeps the brackets roman.
    QStringList usage{QStringLiteral("clocklog")};
    for (const Option &o : guiOptions())
        usage << QStringLiteral("[%1 %2]").arg(o.name, o.placeholder(Language::English));
    synopsis(out, {usage.join(QLatin1Char(' '))});
    paragraphs(out, QStringLiteral("DESCRIPTION"), guiDescription());

    out << QStringLiteral(".SH COMMANDS\n");
    // These commands are listed by bare name in bold, without a synopsis or options of their own.
    for (const Command &c : guiCommands())
        out << QStringLiteral(".TP\n.B ") << Roff::escaped(c.name) << '\n'
            << Roff::escaped(c.description.en) << '\n';

    closingSections(
        out, {guiOptions(), Entry::Gui, guiExitStatuses(), guiExamples(), QStringLiteral("clocklogctl")});
    out.flush();
    return page;
}

} // namespace ManPages
