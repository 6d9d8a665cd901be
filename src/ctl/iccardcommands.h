#pragma once

#include <QHash>
#include <QString>

class ConsoleServices;
class QTextStream;

// The IC card commands of clocklogctl: registering, listing and removing employees' cards,
// and the punch terminal without a display. `values` are the command's options without
// their leading "--".
namespace IcCardCommands {

int registerCard(ConsoleServices &services, const QHash<QString, QString> &values, QTextStream &out);
int listCards(ConsoleServices &services, const QHash<QString, QString> &values, QTextStream &out);
int removeCard(ConsoleServices &services, const QHash<QString, QString> &values);
// Runs until SIGTERM, SIGINT or SIGHUP, then ends with exit code 0.
int terminal(ConsoleServices &services, const QHash<QString, QString> &values, QTextStream &out);

} // namespace IcCardCommands
