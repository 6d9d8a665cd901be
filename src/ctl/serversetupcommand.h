#pragma once

#include <QHash>
#include <QString>

class ConsoleServices;
class QTextStream;

// clocklogctl server-setup: the PCs' database user on a Firebird server (ServerSetup), with
// SYSDBA's password typed on the terminal, and this PC's account switched to that user.
namespace ServerSetupCommand {

// values: the command's options (user, password-file). Returns an exit code of ClockLogCtl.
int run(ConsoleServices &services, const QString &location, const QHash<QString, QString> &values,
        QTextStream &out);

} // namespace ServerSetupCommand
