/*
 * Builds new attendance and postal-code databases from lists of SQL statements and decides when a
 * new installation gets them. The statement functions only return text; createWith() makes the
 * file, connects to it and runs the list from first to last, so the order within a list matters.
 * createNewInstallationDatabases() is the guarded way in, while the two create functions make the
 * file at whatever path they are given.
 */
#include "schema.h"

#include "adminpasswordhash.h"
#include "cardhistoryschema.h"
#include "closingschema.h"
#include "fbconnection.h"
#include "iccardschema.h"
#include "settingsdefaults.h"
#include "workingtimeschema.h"

#include <QDir>
#include <QFileInfo>

namespace {

void createWith(const QString &path, const DatabaseAccount &account, const QStringList &statements)
{
    // The folder comes first because the database engine creates the file but not the directories
    // above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    FbConnection::createDatabase(path, account);
    FbConnection connection(QStringLiteral("SCHEMA"));
    connection.setDatabase(path);
    connection.setAccount(account);
    connection.connect();
    // Each definition is committed on its own: later statements use the objects before.
    for (const QString &statement : statements)
        connection.execute(statement);
    connection.disconnect();
}

} // namespace

namespace Schema {

QStringList attendanceStatements()
{
    // Tables stand before the indexes and procedures that use them, and SEQ_CARD_ID before the
    // procedure that draws from it. STR_GET_CARD_ID gives a new number on each call, whereas
    // STR_GET_SYAIN_ID only reports the highest SYAIN_ID in use, which is null while T_SYAIN is
    // empty.
    QStringList statements{
        QStringLiteral("CREATE TABLE T_CLOCKLOG ("
                       " CARD_ID INTEGER NOT NULL PRIMARY KEY,"
                       " SYAIN_ID INTEGER,"
                       " CARD_DATE TIMESTAMP,"
                       " IN_TIME TIMESTAMP,"
                       " OUT_TIME TIMESTAMP,"
                       " KINMU_TIME DOUBLE PRECISION,"
                       " KYUKEI_TIME DOUBLE PRECISION,"
                       " JITSUDO_TIME DOUBLE PRECISION,"
                       " BIKOU VARCHAR(100))"),
        // Every card sheet and punch looks cards up by employee and date.
        QStringLiteral("CREATE INDEX IX_CLOCKLOG_SYAIN_DATE ON T_CLOCKLOG (SYAIN_ID, CARD_DATE)"),
        // Exports and the forgotten clock-out lookup read one period of every employee: without
        // an index led by the date their cost follows the whole table, not the period.
        QString::fromLatin1(Schema::ClockLogDateIndexStatement),
        QStringLiteral("CREATE TABLE T_SYAIN ("
                       " SYAIN_ID INTEGER NOT NULL PRIMARY KEY,"
                       " SYAIN_CD VARCHAR(5) NOT NULL,"
                       " SYAIN_NAME VARCHAR(100),"
                       " SYAIN_NAME_KANA VARCHAR(100),"
                       " SHITEN_ID SMALLINT,"
                       " SYAIN_BIKOU VARCHAR(200),"
                       " TAISYOKU_FLG VARCHAR(4))"),
        QStringLiteral("CREATE TABLE T_KAISYA ("
                       " KAISYA_NAME VARCHAR(50),"
                       " DAIHYOSYA VARCHAR(60),"
                       " YUBIN VARCHAR(8),"
                       " ADDRESS VARCHAR(100),"
                       " TEL VARCHAR(12),"
                       " FAX VARCHAR(12),"
                       " SHIMEBI VARCHAR(4),"
                       " SHIKYUBI VARCHAR(4),"
                       " CHANGE_TIME TIMESTAMP,"
                       " CUT_TIME INTEGER,"
                       " KANRI_PASSWORD VARCHAR(10),"
                       " BIKOU VARCHAR(200),"
                       " KYUKEI_TIME1 DOUBLE PRECISION,"
                       " KYUKEI_TIME2 DOUBLE PRECISION,"
                       " KYUKEI_TIME3 DOUBLE PRECISION,"
                       " OVERWRITE_FLG VARCHAR(2),"
                       " HYOJI_MODE SMALLINT)"),
        QStringLiteral("CREATE SEQUENCE SEQ_CARD_ID"),
        QStringLiteral("CREATE PROCEDURE STR_GET_CARD_ID RETURNS (NEW_ID INTEGER) AS "
                       "BEGIN NEW_ID = NEXT VALUE FOR SEQ_CARD_ID; END"),
        QStringLiteral("CREATE PROCEDURE STR_GET_SYAIN_ID RETURNS (MAXID INTEGER) AS "
                       "BEGIN SELECT MAX(SYAIN_ID) FROM T_SYAIN INTO :MAXID; END"),
        // One company row with settings that work from the first punch: closing at the end
        // of the month, no rounding, breaks of 1:00 and 0:45, hours and minutes.
        QStringLiteral("INSERT INTO T_KAISYA (SHIMEBI, CUT_TIME, KYUKEI_TIME1, KYUKEI_TIME2, HYOJI_MODE) "
                       "VALUES ('末日', 0, 1.0, 0.75, 60)"),
    };
    // The other modules' statements follow the base tables, so they can refer to T_CLOCKLOG and
    // T_SYAIN. A module that needs another module's objects has to be appended after it.
    statements << CardHistorySchema::statements() << IcCardSchema::statements();
    statements << WorkingTimeSchema::statements() << ClosingSchema::statements();
    statements << ClosingSchema::historyStatements();
    statements << AdminPasswordHash::statements();
    return statements;
}

QStringList postalStatements()
{
    return {
        QStringLiteral("CREATE TABLE T_ZIP ("
                       " ZIPCODE VARCHAR(8),"
                       " TODOUHUKEN VARCHAR(8),"
                       " SIKUTYOUSON VARCHAR(20),"
                       " TYOUIKI VARCHAR(40))"),
    };
}

void createAttendanceDatabase(const QString &path, const DatabaseAccount &account)
{
    createWith(path, account, attendanceStatements());
}

void createPostalDatabase(const QString &path, const DatabaseAccount &account)
{
    createWith(path, account, postalStatements());
}

bool isLocalPath(const QString &location)
{
    // The C++ literal stands for two backslashes. A network path such as \\host\share has no
    // colon, so without this test the next one would take it for a local file.
    if (location.startsWith(QStringLiteral("\\\\")))
        return false;
    // "host:path" names a server; a bare absolute path (or a Windows drive letter) does not.
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return true;
    // "C:\data\a.fdb" has its colon at index 1 after a letter and is local; "server:/data/a.fdb"
    // has it at index 6 and is not. A host name of a single letter therefore reads as a drive.
    return colon == 1 && location.at(0).isLetter();
}

void createNewInstallationDatabases(const QString &attendance, const QString &postal,
                                    const DatabaseAccount &account)
{
    // The location is compared as text, so the default file spelled in another way is not created.
    // The check for an existing file keeps the creation away from a database that is already
    // there. An error in making this file is thrown before the postal database is looked at.
    if (attendance == SettingsDefaults::dbPath() && !QFileInfo::exists(attendance))
        createAttendanceDatabase(attendance, account);
    if (postal == SettingsDefaults::zipPath() && !QFileInfo::exists(postal))
        createPostalDatabase(postal, account);
}

} // namespace Schema
