/*
 * Builds the Firebird definitions of a change history for T_CLOCKLOG: a sequence, a table, its
 * indexes and a trigger that writes the rows. statements gives them for a new database, and
 * isqlLines passes the same list through isqlScript, which adds the terminators isql needs.
 * kindAndReasonIsqlLines brings an older history up to date, while previousTrigger preserves the
 * trigger text from before that change. The table's columns and the trigger's INSERT must stay in
 * step, as must the columns the upgrade adds.
 */
#include "cardhistoryschema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

namespace CardHistorySchema {

namespace {

// A body that contains semicolons: isql needs another terminator around it.
bool isCompound(const QString &statement)
{
    // Matches BEGIN after a space, which the trigger has in its indented inner blocks. Its outer
    // BEGIN follows a line break and would not match alone, so a compound statement needs at least
    // one indented block to be recognised.
    return statement.contains(QLatin1String(" BEGIN"));
}

// One body serves both CREATE and CREATE OR ALTER, so new and upgraded databases get the same
// trigger. %1 is the session variable, %2 the verb, %3 the kind and %4 the reason, which occurs
// three times and is filled in at each. A USER_TRANSACTION variable lasts until its transaction
// ends: kind and reason must be set in the transaction that writes the card, before the write, and
// they apply to further cards written in it until they are changed.
QString trigger(const QString &verb)
{
    // The trigger runs within the card's own statement, so rolling back the change also removes
    // its history row, and an error here fails the change. IS NOT DISTINCT FROM treats two nulls
    // as equal; with = an untouched null would count as a change. Setting IN_TIME from null to
    // 09:00 writes a 'U' row with a null OLD_IN_TIME, while an update of other columns alone
    // writes nothing. OLD is null on insert and NEW on delete, hence the COALESCE for CARD_ID and
    // CARD_DATE. If T_SYAIN has no such employee, code and name stay null and the row is still
    // written.
    return QStringLiteral(
               "%2 TRIGGER TR_CLOCKLOG_RIREKI FOR T_CLOCKLOG ACTIVE AFTER INSERT OR UPDATE OR DELETE "
               "POSITION 0 AS\n"
               "DECLARE VARIABLE KBN CHAR(1);\n"
               "DECLARE VARIABLE SID INTEGER;\n"
               "DECLARE VARIABLE SCD VARCHAR(10);\n"
               "DECLARE VARIABLE SNAME VARCHAR(100);\n"
               "BEGIN\n"
               "  IF (INSERTING) THEN\n"
               "  BEGIN\n"
               "    IF (NEW.IN_TIME IS NULL AND NEW.OUT_TIME IS NULL AND NEW.KYUKEI_TIME IS NULL\n"
               "        AND NEW.BIKOU IS NULL) THEN EXIT;\n"
               "    KBN = 'I';\n"
               "    SID = NEW.SYAIN_ID;\n"
               "  END\n"
               "  ELSE IF (UPDATING) THEN\n"
               "  BEGIN\n"
               "    IF (NEW.IN_TIME IS NOT DISTINCT FROM OLD.IN_TIME\n"
               "        AND NEW.OUT_TIME IS NOT DISTINCT FROM OLD.OUT_TIME\n"
               "        AND NEW.KYUKEI_TIME IS NOT DISTINCT FROM OLD.KYUKEI_TIME\n"
               "        AND NEW.BIKOU IS NOT DISTINCT FROM OLD.BIKOU) THEN EXIT;\n"
               "    KBN = 'U';\n"
               "    SID = NEW.SYAIN_ID;\n"
               "  END\n"
               "  ELSE\n"
               "  BEGIN\n"
               "    IF (OLD.IN_TIME IS NULL AND OLD.OUT_TIME IS NULL AND OLD.KYUKEI_TIME IS NULL\n"
               "        AND OLD.BIKOU IS NULL) THEN EXIT;\n"
               "    KBN = 'D';\n"
               "    SID = OLD.SYAIN_ID;\n"
               "  END\n"
               "  SELECT CASE WHEN OCTET_LENGTH(SYAIN_CD) <= 20 THEN SYAIN_CD ELSE SUBSTRING(SYAIN_CD FROM 1 "
               "FOR 10) END,\n"
               "    CASE WHEN OCTET_LENGTH(SYAIN_NAME) <= 200 THEN SYAIN_NAME\n"
               "      ELSE SUBSTRING(SYAIN_NAME FROM 1 FOR 100) END\n"
               "    FROM T_SYAIN WHERE SYAIN_ID = :SID INTO :SCD, :SNAME;\n"
               "  INSERT INTO T_CLOCKLOG_RIREKI (RIREKI_ID, HENKOU_TIME, HENKOU_KBN, CARD_ID, SYAIN_ID,\n"
               "      SYAIN_CD, SYAIN_NAME, CARD_DATE, OLD_IN_TIME, NEW_IN_TIME, OLD_OUT_TIME, "
               "NEW_OUT_TIME,\n"
               "      OLD_KYUKEI_TIME, NEW_KYUKEI_TIME, OLD_BIKOU, NEW_BIKOU, DB_USER, TANMATSU,\n"
               "      HENKOU_SYUBETSU, HENKOU_RIYUU)\n"
               "    VALUES (NEXT VALUE FOR SEQ_RIREKI_ID, CURRENT_TIMESTAMP, :KBN,\n"
               "      COALESCE(NEW.CARD_ID, OLD.CARD_ID), :SID, :SCD, :SNAME,\n"
               "      COALESCE(NEW.CARD_DATE, OLD.CARD_DATE), OLD.IN_TIME, NEW.IN_TIME, OLD.OUT_TIME,\n"
               "      NEW.OUT_TIME, OLD.KYUKEI_TIME, NEW.KYUKEI_TIME, \n"
               "      CASE WHEN OCTET_LENGTH(OLD.BIKOU) <= 400 THEN OLD.BIKOU ELSE SUBSTRING(OLD.BIKOU FROM "
               "1 FOR 200) END,\n"
               "      CASE WHEN OCTET_LENGTH(NEW.BIKOU) <= 400 THEN NEW.BIKOU ELSE SUBSTRING(NEW.BIKOU FROM "
               "1 FOR 200) END,\n"
               "      SUBSTRING(CURRENT_USER FROM 1 FOR 63),\n"
               "      SUBSTRING(COALESCE(RDB$GET_CONTEXT('USER_SESSION', '%1'),\n"
               "        RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), '') FROM 1 FOR 255),\n"
               "      SUBSTRING(RDB$GET_CONTEXT('USER_TRANSACTION', '%3') FROM 1 FOR 10),\n"
               "      CASE WHEN OCTET_LENGTH(RDB$GET_CONTEXT('USER_TRANSACTION', '%4')) <= 200\n"
               "        THEN RDB$GET_CONTEXT('USER_TRANSACTION', '%4')\n"
               "        ELSE SUBSTRING(RDB$GET_CONTEXT('USER_TRANSACTION', '%4') FROM 1 FOR 100) END);\n"
               "END")
        .arg(QLatin1String(ClientVariable), verb, QLatin1String(KindVariable), QLatin1String(ReasonVariable));
}

// The trigger as the version before kind and reason made it, for databases and backups that
// still have it.
QString previousTrigger()
{
    // Differs from the text of trigger only in the fixed CREATE and in lacking HENKOU_SYUBETSU and
    // HENKOU_RIYUU with their two values. It describes what existing databases contain, so later
    // changes to trigger must not be carried over to it.
    return QStringLiteral(
               "CREATE TRIGGER TR_CLOCKLOG_RIREKI FOR T_CLOCKLOG ACTIVE AFTER INSERT OR UPDATE OR DELETE "
               "POSITION 0 AS\n"
               "DECLARE VARIABLE KBN CHAR(1);\n"
               "DECLARE VARIABLE SID INTEGER;\n"
               "DECLARE VARIABLE SCD VARCHAR(10);\n"
               "DECLARE VARIABLE SNAME VARCHAR(100);\n"
               "BEGIN\n"
               "  IF (INSERTING) THEN\n"
               "  BEGIN\n"
               "    IF (NEW.IN_TIME IS NULL AND NEW.OUT_TIME IS NULL AND NEW.KYUKEI_TIME IS NULL\n"
               "        AND NEW.BIKOU IS NULL) THEN EXIT;\n"
               "    KBN = 'I';\n"
               "    SID = NEW.SYAIN_ID;\n"
               "  END\n"
               "  ELSE IF (UPDATING) THEN\n"
               "  BEGIN\n"
               "    IF (NEW.IN_TIME IS NOT DISTINCT FROM OLD.IN_TIME\n"
               "        AND NEW.OUT_TIME IS NOT DISTINCT FROM OLD.OUT_TIME\n"
               "        AND NEW.KYUKEI_TIME IS NOT DISTINCT FROM OLD.KYUKEI_TIME\n"
               "        AND NEW.BIKOU IS NOT DISTINCT FROM OLD.BIKOU) THEN EXIT;\n"
               "    KBN = 'U';\n"
               "    SID = NEW.SYAIN_ID;\n"
               "  END\n"
               "  ELSE\n"
               "  BEGIN\n"
               "    IF (OLD.IN_TIME IS NULL AND OLD.OUT_TIME IS NULL AND OLD.KYUKEI_TIME IS NULL\n"
               "        AND OLD.BIKOU IS NULL) THEN EXIT;\n"
               "    KBN = 'D';\n"
               "    SID = OLD.SYAIN_ID;\n"
               "  END\n"
               "  SELECT CASE WHEN OCTET_LENGTH(SYAIN_CD) <= 20 THEN SYAIN_CD ELSE SUBSTRING(SYAIN_CD FROM 1 "
               "FOR 10) END,\n"
               "    CASE WHEN OCTET_LENGTH(SYAIN_NAME) <= 200 THEN SYAIN_NAME\n"
               "      ELSE SUBSTRING(SYAIN_NAME FROM 1 FOR 100) END\n"
               "    FROM T_SYAIN WHERE SYAIN_ID = :SID INTO :SCD, :SNAME;\n"
               "  INSERT INTO T_CLOCKLOG_RIREKI (RIREKI_ID, HENKOU_TIME, HENKOU_KBN, CARD_ID, SYAIN_ID,\n"
               "      SYAIN_CD, SYAIN_NAME, CARD_DATE, OLD_IN_TIME, NEW_IN_TIME, OLD_OUT_TIME, "
               "NEW_OUT_TIME,\n"
               "      OLD_KYUKEI_TIME, NEW_KYUKEI_TIME, OLD_BIKOU, NEW_BIKOU, DB_USER, TANMATSU)\n"
               "    VALUES (NEXT VALUE FOR SEQ_RIREKI_ID, CURRENT_TIMESTAMP, :KBN,\n"
               "      COALESCE(NEW.CARD_ID, OLD.CARD_ID), :SID, :SCD, :SNAME,\n"
               "      COALESCE(NEW.CARD_DATE, OLD.CARD_DATE), OLD.IN_TIME, NEW.IN_TIME, OLD.OUT_TIME,\n"
               "      NEW.OUT_TIME, OLD.KYUKEI_TIME, NEW.KYUKEI_TIME, \n"
               "      CASE WHEN OCTET_LENGTH(OLD.BIKOU) <= 400 THEN OLD.BIKOU ELSE SUBSTRING(OLD.BIKOU FROM "
               "1 FOR 200) END,\n"
               "      CASE WHEN OCTET_LENGTH(NEW.BIKOU) <= 400 THEN NEW.BIKOU ELSE SUBSTRING(NEW.BIKOU FROM "
               "1 FOR 200) END,\n"
               "      SUBSTRING(CURRENT_USER FROM 1 FOR 63),\n"
               "      SUBSTRING(COALESCE(RDB$GET_CONTEXT('USER_SESSION', '%1'),\n"
               "        RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), '') FROM 1 FOR 255));\n"
               "END")
        .arg(QLatin1String(ClientVariable));
}

// Takes complete statements without terminators and keeps their order. No COMMIT is among the
// lines.
QStringList isqlScript(const QStringList &statements)
{
    QStringList lines{QStringLiteral("SET AUTODDL OFF;")};
    for (const QString &statement : statements) {
        if (isCompound(statement)) {
            // While ^ is the terminator, the semicolons inside the body do not end the statement.
            // The body itself must therefore contain no ^, and the semicolon has to be restored
            // afterwards for the simple statements.
            lines << QStringLiteral("SET TERM ^ ;");
            // Splitting gives one list entry per script line; the terminator then goes on the last
            // one, which for the trigger becomes END^.
            lines << statement.split(QLatin1Char('\n'));
            lines.last() += QLatin1Char('^');
            lines << QStringLiteral("SET TERM ; ^");
        } else {
            lines << statement + QLatin1Char(';');
        }
    }
    return lines;
}

} // namespace

// The result is cut at the right, so a very long host name shortens the program name first. 120
// characters of two bytes make 240 bytes, which stays below the limit of 255.
QString clientText()
{
    // applicationFilePath needs an application object. Without one, the name set through
    // setApplicationName, which can be set earlier, stands in for the file name.
    QString program = QCoreApplication::instance()
                          ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                          : QString();
    if (program.isEmpty())
        program = QCoreApplication::applicationName();
    // The variable holds 255 bytes; a Japanese text takes two per character.
    return (QSysInfo::machineHostName() + QLatin1Char(' ') + program).left(120);
}

// The order matters: the indexes and the trigger refer to the table, and the trigger also to the
// sequence. The byte limits tested in the trigger are twice the lengths declared here: 20 for
// SYAIN_CD VARCHAR(10), 200 for SYAIN_NAME and HENKOU_RIYUU VARCHAR(100), 400 for the BIKOU
// columns VARCHAR(200). Changing a length here means changing the limit and the SUBSTRING length
// there.
QStringList statements()
{
    // A history row must never make the card's own write fail. Texts are copied as they are
    // when they fit: cutting one reads it character by character, and Firebird's SJIS_0208
    // refuses the Windows-31J extensions (①, ㈱) that the program stores byte for byte. Only a
    // text longer than its history column (a widened card column) is cut.
    return {
        QStringLiteral("CREATE SEQUENCE SEQ_RIREKI_ID"),
        QStringLiteral("CREATE TABLE T_CLOCKLOG_RIREKI ("
                       " RIREKI_ID BIGINT NOT NULL PRIMARY KEY,"
                       " HENKOU_TIME TIMESTAMP NOT NULL,"
                       " HENKOU_KBN VARCHAR(1) NOT NULL,"
                       " CARD_ID INTEGER,"
                       " SYAIN_ID INTEGER,"
                       " SYAIN_CD VARCHAR(10),"
                       " SYAIN_NAME VARCHAR(100),"
                       " CARD_DATE TIMESTAMP,"
                       " OLD_IN_TIME TIMESTAMP,"
                       " NEW_IN_TIME TIMESTAMP,"
                       " OLD_OUT_TIME TIMESTAMP,"
                       " NEW_OUT_TIME TIMESTAMP,"
                       " OLD_KYUKEI_TIME DOUBLE PRECISION,"
                       " NEW_KYUKEI_TIME DOUBLE PRECISION,"
                       " OLD_BIKOU VARCHAR(200),"
                       " NEW_BIKOU VARCHAR(200),"
                       " DB_USER VARCHAR(63),"
                       " TANMATSU VARCHAR(255),"
                       " HENKOU_SYUBETSU VARCHAR(10),"
                       " HENKOU_RIYUU VARCHAR(100))"),
        // The window asks by card and by employee and period, the command by period.
        QStringLiteral("CREATE INDEX IX_RIREKI_CARD ON T_CLOCKLOG_RIREKI (CARD_ID)"),
        QStringLiteral("CREATE INDEX IX_RIREKI_SYAIN_DATE ON T_CLOCKLOG_RIREKI (SYAIN_ID, CARD_DATE)"),
        QStringLiteral("CREATE INDEX IX_RIREKI_DATE ON T_CLOCKLOG_RIREKI (CARD_DATE)"),
        trigger(QStringLiteral("CREATE")),
    };
}

QStringList isqlLines()
{
    return isqlScript(statements());
}

// When the body of trigger changes again, the text it replaces belongs in this list too, or
// databases that still have it would match none of the known versions.
QStringList previousTriggerStatements()
{
    return {previousTrigger()};
}

QStringList kindAndReasonIsqlLines()
{
    // The columns come first because the new trigger's INSERT names them. Adding a column that
    // exists is an error, so this suits only a history without the two. Rows already there keep
    // null in both, and CREATE OR ALTER replaces the trigger of the same name without a separate
    // DROP.
    return isqlScript({QStringLiteral("ALTER TABLE T_CLOCKLOG_RIREKI ADD HENKOU_SYUBETSU VARCHAR(10), "
                                      "ADD HENKOU_RIYUU VARCHAR(100)"),
                       trigger(QStringLiteral("CREATE OR ALTER"))});
}

} // namespace CardHistorySchema
