#pragma once

#include "databaseaccount.h"

#include <QString>

#include <optional>

class MainServices;
class QWidget;

// The account that backup, restore and the schema upgrade use. The PCs connect to a server as
// a user without DDL rights and without the right to back the database up; these few tasks
// need the server's administrator, whose password is asked each time and never stored.
namespace AdministratorAccount {

// The stored account when it is SYSDBA's; SYSDBA without asking for a database on this
// computer (the embedded engine checks no password); else SYSDBA with the password typed now.
// Nothing when the user cancelled or nobody can be asked. purpose names the task in the
// question ("バックアップ").
std::optional<DatabaseAccount> forTools(MainServices &services, QWidget *parent, const QString &purpose);

// Whether forTools() would ask.
bool needsAsking(MainServices &services);

// Said when nobody could be asked.
QString notGiven(const QString &purpose);

} // namespace AdministratorAccount
