/*
 * Keeps the DDL of two tables in one list, which isqlLines() reuses instead of repeating, so the
 * program's statements and the isql script cannot drift apart. The script form adds only a leading
 * setting and each statement's semicolon.
 */
#include "workingtimeschema.h"

namespace WorkingTimeSchema {

QStringList statements()
{
    return {
        QStringLiteral("CREATE TABLE T_ROUDOU_SETTEI ("
                       " SETTEI_ID SMALLINT NOT NULL PRIMARY KEY,"
                       " HOUTEI_KYUJITSU SMALLINT,"
                       " SYOTEI_KYUJITSU SMALLINT,"
                       " SYUKUJITSU_KYUJITSU_FLG VARCHAR(2),"
                       " SYU_KISANBI SMALLINT,"
                       " NICHI_GENDO INTEGER,"
                       " SYU_GENDO INTEGER,"
                       " KYOTEI_KISANGETSU SMALLINT,"
                       " KYOTEI_TSUKI_GENDO INTEGER,"
                       " KYOTEI_NEN_GENDO INTEGER,"
                       " TOKUBETSU_FLG VARCHAR(2),"
                       " TOKUBETSU_NEN_GENDO INTEGER,"
                       " TOKUBETSU_KAISU SMALLINT)"),
        QStringLiteral("CREATE TABLE T_SYUKUJITSU ("
                       " SYUKUJITSU_DATE TIMESTAMP NOT NULL PRIMARY KEY,"
                       " SYUKUJITSU_NAME VARCHAR(100))"),
    };
}

QStringList isqlLines()
{
    // isql by default commits after each DDL statement; switching that off first keeps both CREATE
    // TABLEs in one transaction.
    QStringList lines{QStringLiteral("SET AUTODDL OFF;")};
    for (const QString &statement : statements())
        lines << statement + QLatin1Char(';');
    return lines;
}

} // namespace WorkingTimeSchema
