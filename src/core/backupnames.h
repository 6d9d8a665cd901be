#pragma once

#include <QDate>
#include <QString>

// Names around the database backups: the ring of automatic backup files, the proposed
// name of a manual one, and the switch that makes the server's tool replace a database.
namespace BackupNames {

// The slot after the last one; the ring starts again at 1 when the last slot reached the
// maximum, so a maximum of 0 or less always gives 1. A last slot below 1 (a damaged
// setting) also gives 1, so no slot outside 1..maximum is ever written. The caller
// passes 1 when no last slot is stored.
int nextSlot(int lastSlot, int maximum);

// "<folder>/auto<N>.gbk", with one separator even when the folder ends in one. An empty
// folder gives the bare file name.
QString autoBackupFile(const QString &folder, int slot);

// "CLOCKLOG_<version>_<yyyymmdd>.GBK", for example CLOCKLOG_2.3.0_20210305.GBK.
QString manualBackupName(const QString &version, const QDate &date);

// "-r" for a Firebird 1.5 server, whose tool replaces with it; later tools read "-r" as
// recreate, which refuses an existing database, and replace with "-REP".
QString restoreReplaceSwitch(const QString &serverVersion);

} // namespace BackupNames
