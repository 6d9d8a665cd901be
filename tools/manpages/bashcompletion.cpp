/*
 * Builds a bash completion script by writing fixed shell text around parts generated from the
 * command reference. script() gathers the options that take values and the command names, then
 * writes the shell helpers, a scan of the line for the command and the database, the completion
 * before a command, and one case branch per command. valueCases() and valueCompletion() write the
 * branches that complete an option's value. They call helpers and read variables that script()
 * writes as plain text, so a name changed in one string must change in the others.
 */
#include "bashcompletion.h"

#include "commandreference.h"

#include <QTextStream>

namespace BashCompletion {

using namespace CommandReference;

namespace {

// What the shell completes after the option, as one line of a case branch; empty for an
// option whose value is free text.
QString valueCompletion(const Option &option)
{
    switch (option.completion) {
    case Completion::File:
        return QStringLiteral("_clocklogctl_files");
    case Completion::Choices:
        // The choices become one word list that compgen splits at spaces, so a choice must not
        // contain a space itself.
        return QStringLiteral("_clocklogctl_words \"%1\"").arg(option.choices.join(QLatin1Char(' ')));
    case Completion::EmployeeCode:
        // Runs inside _clocklogctl, where bash passes the name of the program being completed as
        // $1. $db is filled by the scan before any of these branches is reached.
        return QStringLiteral("_clocklogctl_words \"$(_clocklogctl_codes \"$1\" \"$db\")\"");
    case Completion::None:
        break;
    }
    // A shell no-op: the branch stays valid and COMPREPLY stays empty, so nothing is suggested.
    return QStringLiteral(":");
}

// Writes a "case $prev in" block that completes the value of the option just before the cursor and
// then returns from the shell function. Flags get no branch, and a list of flags alone writes
// nothing.
void valueCases(QTextStream &out, const QList<Option> &options, const QString &indent)
{
    QStringList cases;
    for (const Option &o : options) {
        if (!o.isFlag())
            cases << indent + QStringLiteral("    %1) %2; return ;;\n").arg(o.name, valueCompletion(o));
    }
    if (!cases.isEmpty())
        out << indent << QStringLiteral("case $prev in\n") << cases.join(QString()) << indent
            << QStringLiteral("esac\n");
}

QStringList names(const QList<Option> &options)
{
    QStringList list;
    for (const Option &o : options)
        list << o.name;
    return list;
}

} // namespace

QString script()
{
    // Every option that takes a value, so that the scan for the command skips the values; --db
    // is scanned on its own, since the employee codes are asked from its database.
    const QString db = QStringLiteral("--db");
    QStringList valueOptions;
    auto addValueOptions = [&](const QList<Option> &options) {
        for (const Option &o : options) {
            // Several commands may share an option; it enters the pattern once.
            if (!o.isFlag() && o.name != db && !valueOptions.contains(o.name))
                valueOptions << o.name;
        }
    };
    addValueOptions(globalOptions());
    QStringList commandNames;
    for (const Command &c : commands()) {
        commandNames << c.name;
        addValueOptions(c.options);
    }

    QString text;
    QTextStream out(&text);
    out << QStringLiteral(
        "# bash completion for clocklogctl                              -*- shell-script -*-\n"
        "# Made by tools/manpages from src/ctl/commandreference.cpp; edit that file.\n"
        "\n"
        "_clocklogctl_words()\n"
        "{\n"
        "    mapfile -t COMPREPLY < <(compgen -W \"$1\" -- \"$cur\")\n"
        "}\n"
        "\n"
        "_clocklogctl_files()\n"
        "{\n"
        "    compopt -o filenames 2>/dev/null\n"
        "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
        "}\n"
        "\n"
        "# The codes of the active employees, from the program being completed and the database\n"
        "# given on the line so far.\n"
        "_clocklogctl_codes()\n"
        "{\n"
        "    local program=${1/#\\~/$HOME}\n"
        "    local -a db=()\n"
        "    [[ -n $2 ]] && db=(--db \"$2\")\n"
        "    \"$program\" \"${db[@]}\" employees 2>/dev/null | cut -f1\n"
        "}\n"
        "\n"
        "_clocklogctl()\n"
        "{\n"
        "    COMPREPLY=()\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev= command= db= word i\n"
        "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        word=${COMP_WORDS[i]}\n"
        "        case $word in\n"
        "            --db) db=${COMP_WORDS[i + 1]}; ((i++)) ;;\n");
    // The text above spells out the --db branch by hand, and valueOptions leaves --db out. A debug
    // build stops here if the first global option is no longer --db.
    Q_ASSERT(globalOptions().constFirst().name == db);
    // Gives a pattern such as "--out|--from)". The extra i++ steps over the value, which would
    // otherwise be taken for the command.
    out << QStringLiteral("            %1) ((i++)) ;;\n").arg(valueOptions.join(QLatin1Char('|')));
    // Other options are passed over, and only the first plain word becomes the command, because
    // later ones find $command already set.
    out << QStringLiteral("            -*) ;;\n"
                          "            *) [[ -z $command ]] && command=$word ;;\n"
                          "        esac\n"
                          "    done\n"
                          "\n"
                          "    if [[ -z $command ]]; then\n");
    // Comes before the word lists: after a global option that takes a value, only that value is
    // completed, not a command name.
    valueCases(out, globalOptions(), QStringLiteral("        "));
    out << QStringLiteral("        if [[ $cur == -* ]]; then\n"
                          "            _clocklogctl_words \"%1\"\n"
                          "        else\n"
                          "            _clocklogctl_words \"%2\"\n"
                          "        fi\n"
                          "        return\n"
                          "    fi\n"
                          "\n"
                          "    local options\n"
                          "    case $command in\n")
               .arg(names(globalOptions()).join(QLatin1Char(' ')), commandNames.join(QLatin1Char(' ')));
    for (const Command &c : commands()) {
        out << QStringLiteral("        %1)\n").arg(c.name);
        // The value branches return, so the options line after them is reached only when $prev
        // does not await a value.
        valueCases(out, c.options, QStringLiteral("            "));
        out << QStringLiteral("            options=\"%1\"\n            ;;\n")
                   .arg(names(c.options).join(QLatin1Char(' ')));
    }
    // An unknown command completes nothing. The spaces around $options let only whole words match:
    // with " --out --from " and --out already typed, " --from " is left. --help is added after the
    // removal, so it stays on offer.
    out << QStringLiteral("        *) return ;;\n"
                          "    esac\n"
                          "    # Each option once.\n"
                          "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                          "        options=\" $options \"\n"
                          "        options=${options/ \"${COMP_WORDS[i]}\" / }\n"
                          "    done\n"
                          "    _clocklogctl_words \"$options --help\"\n"
                          "}\n"
                          "complete -F _clocklogctl clocklogctl\n");
    out.flush();
    return text;
}

} // namespace BashCompletion
