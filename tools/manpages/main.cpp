/*
 * Command line entry point that renders two manual pages and a bash completion and writes them
 * below a given folder. main() checks the arguments, creates the folders and hands each text to
 * save(). The exit status is 0 on success, 1 when a folder or file cannot be written and 2 for a
 * wrong number of arguments.
 */
#include "bashcompletion.h"
#include "manpages.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>

namespace {

bool save(const QString &path, const QString &text, QTextStream &err)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        err << "manpages: " << path << ": " << file.errorString() << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("manpages"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes clocklogctl.1, clocklog.1 and the bash completion clocklogctl into the folder."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the files go."));
    parser.addPositionalArgument(QStringLiteral("version"), QStringLiteral("The program's version."));
    parser.addPositionalArgument(QStringLiteral("date"), QStringLiteral("The release date, YYYY-MM-DD."));
    // Ends the process itself for --help and for unknown options.
    parser.process(application);
    const QStringList arguments = parser.positionalArguments();
    QTextStream err(stderr);
    if (arguments.size() != 3) {
        err << parser.helpText();
        return 2;
    }

    const QDir folder(arguments.at(0));
    // mkpath(".") creates the folder itself and succeeds when it exists. The subfolder must be
    // there before save(), which creates no folders.
    if (!folder.mkpath(QStringLiteral(".")) || !folder.mkpath(QStringLiteral("completion"))) {
        err << "manpages: cannot create " << folder.path() << '\n';
        return 1;
    }
    const ManPages::Release release{arguments.at(1), arguments.at(2)};
    // Stops at the first failure; files saved before it stay replaced.
    const bool ok =
        save(folder.filePath(QStringLiteral("clocklogctl.1")), ManPages::clocklogctl(release), err) &&
        save(folder.filePath(QStringLiteral("clocklog.1")), ManPages::clocklog(release), err) &&
        save(folder.filePath(QStringLiteral("completion/clocklogctl")), BashCompletion::script(), err);
    return ok ? 0 : 1;
}
