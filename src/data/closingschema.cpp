#include "closingschema.h"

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

QStringList isqlLines()
{
    QStringList lines{QStringLiteral("SET AUTODDL OFF;")};
    for (const QString &statement : statements()) {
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

} // namespace ClosingSchema
