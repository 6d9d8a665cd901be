#include "closingschema.h"

#include "cardhistoryschema.h"

namespace ClosingSchema {

QString refusalText()
{
    return QStringLiteral("締め済みの期間です");
}

QStringList statements()
{
    // A period is kept by its first and last day as they were when it was closed: a later
    // change of the closing day must not open or close other days. The trigger reads the
    // card's date before and after the change, so that moving a card out of a closed period
    // is refused as well as moving one into it.
    return {
        QStringLiteral("CREATE TABLE T_SHIME ("
                       " NENGETSU VARCHAR(7) NOT NULL PRIMARY KEY,"
                       " FIRST_DATE DATE NOT NULL,"
                       " LAST_DATE DATE NOT NULL,"
                       " JOUTAI CHAR(1) NOT NULL,"
                       " SHIME_TIME TIMESTAMP,"
                       " DB_USER VARCHAR(63),"
                       " TANMATSU VARCHAR(255),"
                       " RIYUU VARCHAR(200))"),
        QStringLiteral("CREATE EXCEPTION EX_CLOCKLOG_SHIME 'closed pay period'"),
        QStringLiteral(
            "CREATE TRIGGER TR_CLOCKLOG_SHIME FOR T_CLOCKLOG ACTIVE BEFORE INSERT OR UPDATE OR DELETE "
            "POSITION 0 AS\n"
            "DECLARE VARIABLE D1 TIMESTAMP;\n"
            "DECLARE VARIABLE D2 TIMESTAMP;\n"
            "DECLARE VARIABLE S DATE;\n"
            "DECLARE VARIABLE E DATE;\n"
            "BEGIN\n"
            "  IF (INSERTING) THEN D1 = NEW.CARD_DATE; ELSE D1 = OLD.CARD_DATE;\n"
            "  IF (UPDATING) THEN D2 = NEW.CARD_DATE; ELSE D2 = D1;\n"
            "  FOR SELECT FIRST_DATE, LAST_DATE FROM T_SHIME WHERE JOUTAI = 'C'\n"
            "      AND ((:D1 >= FIRST_DATE AND :D1 < LAST_DATE + 1) OR (:D2 >= FIRST_DATE AND :D2 < "
            "LAST_DATE + 1))\n"
            "    INTO :S, :E DO\n"
            "    EXCEPTION EX_CLOCKLOG_SHIME '%1（' || CAST(S AS VARCHAR(10)) || 'から' || CAST(E AS "
            "VARCHAR(10)) || 'まで）';\n"
            "END")
            .arg(refusalText()),
    };
}

namespace {

QStringList isqlScript(const QStringList &statements)
{
    QStringList lines{QStringLiteral("SET AUTODDL OFF;")};
    for (const QString &statement : statements) {
        if (statement.startsWith(QLatin1String("CREATE TRIGGER"))) {
            lines << QStringLiteral("SET TERM ^ ;");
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

QStringList isqlLines()
{
    return isqlScript(statements());
}

QStringList historyStatements()
{
    // A row for the change of state only: a second close of a closed period changes nothing,
    // and neither does an update that leaves the state as it was. The texts are copied whole
    // when they fit, as the cards' history trigger does, so that the row never makes the
    // closing itself fail.
    return {
        QStringLiteral(
            "ALTER TABLE T_CLOCKLOG_RIREKI ADD SHIME_NENGETSU VARCHAR(7), ADD SHIME_LAST_DATE DATE"),
        QStringLiteral(
            "CREATE TRIGGER TR_SHIME_RIREKI FOR T_SHIME ACTIVE AFTER INSERT OR UPDATE POSITION 0 AS\n"
            "DECLARE VARIABLE KBN CHAR(1);\n"
            "BEGIN\n"
            "  IF (NEW.JOUTAI = 'C' AND OLD.JOUTAI IS DISTINCT FROM 'C') THEN KBN = '%1';\n"
            "  ELSE IF (NEW.JOUTAI = 'O' AND OLD.JOUTAI = 'C') THEN KBN = '%2';\n"
            "  ELSE EXIT;\n"
            "  INSERT INTO T_CLOCKLOG_RIREKI (RIREKI_ID, HENKOU_TIME, HENKOU_KBN, CARD_DATE, DB_USER, "
            "TANMATSU,\n"
            "      HENKOU_SYUBETSU, HENKOU_RIYUU, SHIME_NENGETSU, SHIME_LAST_DATE)\n"
            "    VALUES (NEXT VALUE FOR SEQ_RIREKI_ID, CURRENT_TIMESTAMP, :KBN, NEW.FIRST_DATE,\n"
            "      SUBSTRING(CURRENT_USER FROM 1 FOR 63),\n"
            "      SUBSTRING(COALESCE(RDB$GET_CONTEXT('USER_SESSION', '%3'),\n"
            "        RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), '') FROM 1 FOR 255),\n"
            "      SUBSTRING(RDB$GET_CONTEXT('USER_TRANSACTION', '%4') FROM 1 FOR 10),\n"
            "      CASE WHEN :KBN = 'C' THEN NULL WHEN OCTET_LENGTH(NEW.RIYUU) <= 200 THEN NEW.RIYUU\n"
            "        ELSE SUBSTRING(NEW.RIYUU FROM 1 FOR 100) END,\n"
            "      NEW.NENGETSU, NEW.LAST_DATE);\n"
            "END")
            .arg(QLatin1String(HistoryClosed), QLatin1String(HistoryReopened),
                 QLatin1String(CardHistorySchema::ClientVariable),
                 QLatin1String(CardHistorySchema::KindVariable)),
    };
}

QStringList historyIsqlLines()
{
    return isqlScript(historyStatements());
}

} // namespace ClosingSchema
