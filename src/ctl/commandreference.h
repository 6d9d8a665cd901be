#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Everything the programs tell a user about their command lines, written down once:
// clocklogctl prints its --help from it and reads its options by it, and the build makes the
// manual pages clocklogctl(1) and clocklog(1) and the bash completion from it
// (tools/manpages), so that no two of them can disagree. A new clocklogctl command is one
// more entry in commands() plus its handler in clocklogctl.cpp.
//
// Only Qt Core: the manual page tool links this without the rest of the program.
namespace CommandReference {

// The help speaks both languages of the program's users; manual pages are English only,
// since Debian's groff cannot break Japanese lines. `ja` is empty where only a manual page
// shows the text.
struct Text
{
    QString ja;
    QString en;
};

enum class Language { Japanese, English };

// What the shell completes after an option.
enum class Completion {
    None,         // free text
    File,         // a path
    Choices,      // one of Option::choices
    EmployeeCode, // a code from "clocklogctl employees"
};

struct Option
{
    QString name;     // as typed: "--code", "-platform"
    Text value;       // placeholder of the value; empty for a flag
    Text description; // one or two sentences
    bool required = false;
    // Options sharing a group name are alternatives: exactly one of them is given.
    QString oneOf;
    Completion completion = Completion::None;
    QStringList choices;

    bool isFlag() const { return value.en.isEmpty(); }
    QString placeholder(Language language) const;
};

struct Command
{
    QString name;
    Text summary;     // one line, for the list of commands
    Text description; // the paragraph of the command's own help and manual entry
    QList<Option> options;
    // Commands that take data out or change it ask for the administrator password.
    bool asksPassword = false;

    // The option spelled so ("--code"), or nullptr.
    const Option *option(const QString &name) const;
    // "punch-out --code CODE [--break none|1|2] [--remark REMARK] [--overwrite]".
    QString synopsis(Language language) const;
};

struct ExitStatus
{
    int code = 0;
    Text meaning;
};

// An environment variable or a file, and which program's manual page names it.
struct Entry
{
    enum Programs { Gui = 0x1, Ctl = 0x2, Both = Gui | Ctl };
    QString name;
    Text description;
    Programs programs = Both;
};

struct Example
{
    QString commandLine; // as typed into a shell
    QString comment;
};

// clocklogctl: the line after its name in the manual's NAME section.
QString ctlTitle();
// Its commands, in the order help and manual list them.
const QList<Command> &commands();
const Command *command(const QString &name);
// Options that stand before the command (--db) or anywhere (--help).
const QList<Option> &globalOptions();
const QList<ExitStatus> &exitStatuses();
const QList<Example> &ctlExamples();
// The introduction of clocklogctl's manual page, paragraph by paragraph.
const QStringList &ctlDescription();
// The ways to call it: "clocklogctl [--db LOCATION] COMMAND [OPTIONS]" and the help's.
QStringList ctlSynopsis(Language language);

// clocklog: the window program's manual page.
QString guiTitle();
const QStringList &guiDescription();
// The window program's main commands, as the menus and keys offer them.
const QList<Command> &guiCommands();
const QList<Option> &guiOptions();
const QList<ExitStatus> &guiExitStatuses();
const QList<Example> &guiExamples();

const QList<Entry> &environment();
const QList<Entry> &files();

// The sentence a command that asks for the administrator password adds to its description.
Text passwordNote();

} // namespace CommandReference
