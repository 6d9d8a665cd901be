#pragma once

class FbConnection;
class MainServices;
class QString;
class QWidget;

// Where the main window reaches the windows and operations of the other subsystems. Each
// command of the main window calls exactly one function here, so that a subsystem plugs its
// window in by filling in its function and linking its library into clocklog_app.
namespace WindowLinks {

// The card sheet child (A_CLOCKLOG); the main window puts it into its MDI area.
QWidget *createClocklog(MainServices &services);
// The employee list child (A_M_SYAIN); nullptr when this build has none.
QWidget *createSyain(MainServices &services);

// Modal windows, created for one use and freed when they close.
void showKaisya(MainServices &services);
// The 36 agreement's list of every employee (after the administrator password).
void showKyotei(MainServices &services);
// 給与ソフト用データ, modal.
void showKyuyo(MainServices &services);
// 月次締め: closing and reopening pay periods (after the administrator password).
void showShime(MainServices &services);
// True when the environment settings dialog was closed with OK.
bool showKankyo(MainServices &services);
void showBackup(MainServices &services);
void showRestore(MainServices &services);
// The full-screen punch terminal, until the administrator leaves it.
void showTerminal(MainServices &services);

// The schema upgrade of start-up; false when it failed (it has told the user why).
bool upgradeSchema(MainServices &services);
// Has the upgrade's first questions asked with the attachment's first statement: set before
// the connection opens, so that a current database's start costs no exchange of its own.
void askUpgradeWithFirstStatement(FbConnection &db);
// The automatic backup of the exit sequence; waits for the tool and reports a failure.
void autoBackup(MainServices &services);
// Removes the files a killed restore left beside a database on this computer, and those a
// killed backup left in the backup folder.
void removeAbandonedRestores(const QString &database);
void removeAbandonedBackups(const QString &folder);
// Puts back the data of a restore that was killed while it replaced the database (its journal
// beside the settings); what the user is to be told, empty when there was nothing to mend.
QString recoverInterruptedRestore(MainServices &services);
// Shows, once, the automatic backups that failed while the program ended on a logout.
void showBackupFailuresOfLastExit(MainServices &services);

} // namespace WindowLinks
