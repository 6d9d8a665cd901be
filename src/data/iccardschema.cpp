#include "iccardschema.h"

namespace IcCardSchema {

QStringList statements()
{
    // A card belongs to one employee (its identifier is the key); an employee may have
    // several. No foreign key: a card of an employee deleted since counts as no one's and may
    // be registered again.
    return {
        QStringLiteral("CREATE TABLE T_IC_CARD ("
                       " IC_CARD_ID VARCHAR(32) NOT NULL PRIMARY KEY,"
                       " SYAIN_ID INTEGER NOT NULL,"
                       " TOUROKU_TIME TIMESTAMP)"),
        QStringLiteral("CREATE INDEX IX_IC_CARD_SYAIN ON T_IC_CARD (SYAIN_ID)"),
    };
}

QStringList isqlLines()
{
    QStringList lines{QStringLiteral("SET AUTODDL OFF;")};
    for (const QString &statement : statements())
        lines << statement + QLatin1Char(';');
    return lines;
}

} // namespace IcCardSchema
