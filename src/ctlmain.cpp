/*
 * Runs the command-line client: hands the arguments, without the program name, to ClockLogCtl::run
 * and returns its result as the exit code.
 */
#include "clocklogctl.h"
#include "fbconnection.h"
#include "firebirdroot.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    // Before the first call into the Firebird client library.
    FirebirdRoot::useForThisProcess();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QUILLMARK"));
    QCoreApplication::setApplicationName(QStringLiteral("CLOCKLOG"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    const int code = ClockLogCtl::run(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    // _Exit runs no destructors or exit handlers, so buffered output has to be flushed before it.
    if (FbConnection::attemptsRunning()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
