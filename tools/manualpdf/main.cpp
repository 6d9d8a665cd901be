/*
 * Command line entry point that turns a Markdown file into a PDF through ManualPrinter. It exits
 * with 2 for a wrong number of arguments and with 1, after the printer's error text, when loading
 * or printing fails.
 */
#include "manualprinter.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    // Fonts need a GUI application, but no display: the build runs this on machines without one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen in this constructor, so the variable has to be set before it.
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("manualpdf"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints the Markdown manual as an A4 PDF."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("markdown"), QStringLiteral("The manual's Markdown file."));
    parser.addPositionalArgument(QStringLiteral("pdf"), QStringLiteral("The PDF to write."));
    parser.process(application);
    const QStringList files = parser.positionalArguments();
    QTextStream err(stderr);
    if (files.size() != 2) {
        err << parser.helpText();
        return 2;
    }

    ManualPrinter printer;
    // print() runs only after a successful load().
    if (!printer.load(files.at(0)) || !printer.print(files.at(1))) {
        err << "manualpdf: " << printer.error() << '\n';
        return 1;
    }
    QTextStream(stdout) << files.at(1) << ": " << printer.pageCount() << " pages\n";
    return 0;
}
