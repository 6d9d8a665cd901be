/*
 * Moves the working-time rules and the imported holidays between the database and their C++
 * values. The rules live in a single row, which rulesFrom() turns into a WorkingTimeRules for each
 * reading path, so defaults and flags are treated alike everywhere. When rules and holidays are
 * wanted together, a one-row statement is tried first, and a plain join takes over when its result
 * cannot be used. An import deletes and refills whole calendar years in one transaction, after
 * checking the names.
 */
#include "workingtimestore.h"

#include "clocklogerror.h"
#include "cp932.h"
#include "fbconnection.h"
#include "fberror.h"
#include "fbtransaction.h"
#include "holidaycsv.h"
#include "recordset.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace WorkingTimeStore {

namespace {

const QString Flag = QStringLiteral("○");
constexpr int RowId = 1;

// Looks at the first row only. Just null falls back: a stored 0 is a value and is kept, so a bit
// mask of no days survives a round trip.
int intOr(const FbResult &result, const char *column, int fallback)
{
    const QVariant value = result.firstValue(QString::fromLatin1(column));
    return RecordSet::isNullValue(value) ? fallback : value.toInt();
}

// The fallback answers for null alone; text other than the mark, once trimmed, reads as false.
bool flagOr(const FbResult &result, const char *column, bool fallback)
{
    const QVariant value = result.firstValue(QString::fromLatin1(column));
    return RecordSet::isNullValue(value) ? fallback : value.toString().trimmed() == Flag;
}

// Writes false as null, the counterpart of flagOr() being called with a false fallback.
QVariant flag(bool set)
{
    return set ? QVariant(Flag) : QVariant();
}

// The rules from the first row of a result holding T_ROUDOU_SETTEI's columns; the defaults
// where there is no row or its key is null (a left join that found no rules).
WorkingTimeRules rulesFrom(const FbResult &result)
{
    WorkingTimeRules rules;
    // This must come before the fields are read: the flags below fall back to false, not to their
    // defaults, so an unmatched left join with its all-null columns would otherwise overwrite the
    // flags' defaults.
    if (result.rows.isEmpty() || RecordSet::isNullValue(result.firstValue(QStringLiteral("SETTEI_ID"))))
        return rules;
    // Each number's fallback is the default still standing in the field, so a null column leaves
    // that field as constructed.
    rules.legalRestDay = intOr(result, "HOUTEI_KYUJITSU", rules.legalRestDay);
    rules.companyRestDays = intOr(result, "SYOTEI_KYUJITSU", rules.companyRestDays);
    // Stored as "○" or null like every flag of this system: null means no.
    rules.holidaysAreRestDays = flagOr(result, "SYUKUJITSU_KYUJITSU_FLG", false);
    rules.weekStart = intOr(result, "SYU_KISANBI", rules.weekStart);
    rules.dailyLimit = intOr(result, "NICHI_GENDO", rules.dailyLimit);
    rules.weeklyLimit = intOr(result, "SYU_GENDO", rules.weeklyLimit);
    rules.agreementStartMonth = intOr(result, "KYOTEI_KISANGETSU", rules.agreementStartMonth);
    rules.monthlyLimit = intOr(result, "KYOTEI_TSUKI_GENDO", rules.monthlyLimit);
    rules.yearlyLimit = intOr(result, "KYOTEI_NEN_GENDO", rules.yearlyLimit);
    rules.specialClause = flagOr(result, "TOKUBETSU_FLG", false);
    rules.specialYearlyLimit = intOr(result, "TOKUBETSU_NEN_GENDO", rules.specialYearlyLimit);
    rules.monthsOverAllowed = intOr(result, "TOKUBETSU_KAISU", rules.monthsOverAllowed);
    return rules;
}

} // namespace

// With no stored row the result is empty, and rulesFrom() hands back the defaults.
WorkingTimeRules readRules(FbConnection &db)
{
    return rulesFrom(db.query(QStringLiteral("SELECT * FROM T_ROUDOU_SETTEI WHERE SETTEI_ID = :ID"),
                              {{QStringLiteral("ID"), RowId}}));
}

namespace {

// The rules' columns, as the program's own table has them.
const char *const kRuleColumns[] = {
    "SETTEI_ID",          "HOUTEI_KYUJITSU",  "SYOTEI_KYUJITSU", "SYUKUJITSU_KYUJITSU_FLG",
    "SYU_KISANBI",        "NICHI_GENDO",      "SYU_GENDO",       "KYOTEI_KISANGETSU",
    "KYOTEI_TSUKI_GENDO", "KYOTEI_NEN_GENDO", "TOKUBETSU_FLG",   "TOKUBETSU_NEN_GENDO",
    "TOKUBETSU_KAISU"};
// Between a holiday's date and its name, and between holidays, in the one-row reading: control
// characters no holiday list holds (the count read beside them says whether one did).
const QChar kUnit(0x1F);
// 0x1F and 0x1E are the 31 and 30 that the SQL gives to ASCII_CHAR; change both sides together, or
// the joined text no longer splits.
const QChar kRecord(0x1E);
constexpr int kHolidayTextChars = 8000;

// The rules and the years' holidays as one row, the holidays joined into one text: a single
// exchange with a server. Nothing when that row cannot hold them.
std::optional<RulesAndHolidays> readAsOneRow(FbConnection &db, int firstYear, int lastYear)
{
    // The select list and the column descriptions are filled in the same order, rule columns
    // first; the positions used on the result below depend on it.
    QStringList select;
    QList<FbColumn> columns;
    for (const char *name : kRuleColumns) {
        const QString column = QString::fromLatin1(name);
        select << QStringLiteral("R.") + column;
        const bool text = column.endsWith(QLatin1String("_FLG"));
        columns << fbColumn(column, text ? FieldKind::Text : FieldKind::BigInt, text ? 64 : 0);
    }
    columns << fbColumn(QStringLiteral("HOLIDAYS"), FieldKind::Text, kHolidayTextChars * 2)
            << fbColumn(QStringLiteral("HOLIDAY_COUNT"), FieldKind::BigInt);
    // The end is exclusive and lies one year on: 2024 to 2025 binds 2024-01-01 and 2026-01-01, so
    // 31 December 2025 counts whatever its time of day.
    const QString range = QStringLiteral("FROM T_SYUKUJITSU H WHERE H.SYUKUJITSU_DATE >= :S_DATE AND "
                                         "H.SYUKUJITSU_DATE < :E_DATE");
    // RDB$DATABASE has exactly one row, so a row comes back even without stored rules. COALESCE is
    // needed because a null name would make the whole concatenation null, and LIST skips nulls.
    // Both subqueries share the range through %3, so text and count cover the same holidays.
    const QString sql =
        QStringLiteral(
            "SELECT %1, (SELECT CAST(LIST(CAST(CAST(H.SYUKUJITSU_DATE AS DATE) AS VARCHAR(10)) || "
            "ASCII_CHAR(31) || COALESCE(H.SYUKUJITSU_NAME, ''), ASCII_CHAR(30)) AS VARCHAR(%2)) %3) "
            "AS HOLIDAYS, (SELECT COUNT(*) %3) AS HOLIDAY_COUNT FROM RDB$DATABASE "
            "LEFT JOIN T_ROUDOU_SETTEI R ON R.SETTEI_ID = :ID")
            .arg(select.join(QStringLiteral(", ")))
            .arg(kHolidayTextChars)
            .arg(range);
    FbResult result;
    try {
        result = db.queryRow(sql,
                             {{QStringLiteral("ID"), RowId},
                              {QStringLiteral("S_DATE"), QDate(firstYear, 1, 1)},
                              {QStringLiteral("E_DATE"), QDate(lastYear + 1, 1, 1)}},
                             columns);
    } catch (const FbError &error) {
        // More holidays than the text holds, or a table of another shape: read them as rows.
        if (error.isConnectionLost())
            throw;
        // An empty return sends readRulesAndHolidays() to its joined statement, which has no
        // length limit on the holidays together.
        return std::nullopt;
    }
    RulesAndHolidays read;
    FbResult rules = result;
    // Cuts the copy down to the 13 rule columns, leaving the holiday text at index 13 and the
    // count at index 14 of the full row.
    rules.columns = result.columns.mid(0, int(std::size(kRuleColumns)));
    rules.rows.first().resize(rules.columns.size());
    read.rules = rulesFrom(rules);
    const QVector<QVariant> &row = result.rows.constFirst();
    const QString joined = row.value(rules.columns.size()).toString();
    const qint64 expected = row.value(rules.columns.size() + 1).toLongLong();
    for (const QString &record : joined.split(kRecord, Qt::SkipEmptyParts)) {
        // In a record starting "2024-01-01" the separator is at 10: left(10) is the date, mid(11)
        // the name. Without a separator, left(-1) yields the whole record, so the check below must
        // also test the index.
        const qsizetype unit = record.indexOf(kUnit);
        const QDate date = QDate::fromString(record.left(unit), Qt::ISODate);
        if (unit < 0 || !date.isValid())
            return std::nullopt;
        read.imported.append({date, record.mid(unit + 1)});
    }
    // A separator inside a name can split one holiday into several records, and the count exposes
    // a difference. With no holidays the text is null, no record is found and the count is 0,
    // which is a valid result.
    if (read.imported.size() != expected)
        return std::nullopt;
    // LIST promises no order, so the dates are sorted here to match the ORDER BY of the joined
    // statement.
    std::sort(read.imported.begin(), read.imported.end(),
              [](const JapaneseHolidays::Holiday &a, const JapaneseHolidays::Holiday &b) {
                  return a.date < b.date;
              });
    return read;
}

} // namespace

RulesAndHolidays readRulesAndHolidays(FbConnection &db, int firstYear, int lastYear)
{
    // A lost connection passes through as an exception; the second statement runs only when the
    // first came back without a usable row.
    if (std::optional<RulesAndHolidays> read = readAsOneRow(db, firstYear, lastYear))
        return *read;
    // One row at least, the rules (or nulls) on every row beside each holiday of the years.
    const FbResult result = db.query(
        QStringLiteral(
            "SELECT R.*, H.SYUKUJITSU_DATE, H.SYUKUJITSU_NAME FROM RDB$DATABASE "
            "LEFT JOIN T_ROUDOU_SETTEI R ON R.SETTEI_ID = :ID "
            "LEFT JOIN T_SYUKUJITSU H ON H.SYUKUJITSU_DATE >= :S_DATE AND H.SYUKUJITSU_DATE < :E_DATE "
            "ORDER BY H.SYUKUJITSU_DATE"),
        {{QStringLiteral("ID"), RowId},
         {QStringLiteral("S_DATE"), QDate(firstYear, 1, 1)},
         {QStringLiteral("E_DATE"), QDate(lastYear + 1, 1, 1)}});
    RulesAndHolidays read;
    read.rules = rulesFrom(result);
    const int date = result.columnIndex(QStringLiteral("SYUKUJITSU_DATE"));
    const int name = result.columnIndex(QStringLiteral("SYUKUJITSU_NAME"));
    // When the years hold no holiday, the left join still yields one row for the rules, with a
    // null date; it must not become a holiday.
    for (const QVector<QVariant> &row : result.rows)
        if (!RecordSet::isNullValue(row.at(date)))
            read.imported.append({row.at(date).toDateTime().date(), row.at(name).toString()});
    return read;
}

// Works from memory, without a statement. A year outside those read has no entries in the list and
// would look as if nothing had been imported for it.
HolidayCalendar RulesAndHolidays::calendar(int firstYear, int lastYear) const
{
    // A year's imported list replaces the law's: only the years asked for, as calendar() reads.
    QList<JapaneseHolidays::Holiday> years;
    for (const JapaneseHolidays::Holiday &holiday : imported)
        if (holiday.date.year() >= firstYear && holiday.date.year() <= lastYear)
            years.append(holiday);
    return HolidayCalendar(years);
}

// MATCHING on the key updates the row if it exists and inserts it on the first save. Every column
// is written, so the caller must pass a complete set of rules, not just the changed ones.
void writeRules(FbConnection &db, const WorkingTimeRules &rules)
{
    db.execute(
        QStringLiteral("UPDATE OR INSERT INTO T_ROUDOU_SETTEI (SETTEI_ID, HOUTEI_KYUJITSU, SYOTEI_KYUJITSU, "
                       "SYUKUJITSU_KYUJITSU_FLG, SYU_KISANBI, NICHI_GENDO, SYU_GENDO, KYOTEI_KISANGETSU, "
                       "KYOTEI_TSUKI_GENDO, KYOTEI_NEN_GENDO, TOKUBETSU_FLG, TOKUBETSU_NEN_GENDO, "
                       "TOKUBETSU_KAISU) VALUES (:ID, :HOUTEI, :SYOTEI, :SYUKU, :KISANBI, :NICHI, :SYU, "
                       ":KISANGETSU, :TSUKI, :NEN, :TOKU, :TOKU_NEN, :KAISU) MATCHING (SETTEI_ID)"),
        {{QStringLiteral("ID"), RowId},
         {QStringLiteral("HOUTEI"), rules.legalRestDay},
         {QStringLiteral("SYOTEI"), rules.companyRestDays},
         {QStringLiteral("SYUKU"), flag(rules.holidaysAreRestDays)},
         {QStringLiteral("KISANBI"), rules.weekStart},
         {QStringLiteral("NICHI"), rules.dailyLimit},
         {QStringLiteral("SYU"), rules.weeklyLimit},
         {QStringLiteral("KISANGETSU"), rules.agreementStartMonth},
         {QStringLiteral("TSUKI"), rules.monthlyLimit},
         {QStringLiteral("NEN"), rules.yearlyLimit},
         {QStringLiteral("TOKU"), flag(rules.specialClause)},
         {QStringLiteral("TOKU_NEN"), rules.specialYearlyLimit},
         {QStringLiteral("KAISU"), rules.monthsOverAllowed}});
}

// The WHERE clause already limits the rows to the years asked for, so unlike
// RulesAndHolidays::calendar() no filtering follows.
HolidayCalendar calendar(FbConnection &db, int firstYear, int lastYear)
{
    const FbResult result = db.query(
        QStringLiteral(
            "SELECT SYUKUJITSU_DATE, SYUKUJITSU_NAME FROM T_SYUKUJITSU "
            "WHERE SYUKUJITSU_DATE >= :S_DATE AND SYUKUJITSU_DATE < :E_DATE ORDER BY SYUKUJITSU_DATE"),
        {{QStringLiteral("S_DATE"), QDate(firstYear, 1, 1)},
         {QStringLiteral("E_DATE"), QDate(lastYear + 1, 1, 1)}});
    const int date = result.columnIndex(QStringLiteral("SYUKUJITSU_DATE"));
    const int name = result.columnIndex(QStringLiteral("SYUKUJITSU_NAME"));
    QList<JapaneseHolidays::Holiday> imported;
    for (const QVector<QVariant> &row : result.rows)
        imported.append({row.at(date).toDateTime().date(), row.at(name).toString()});
    return HolidayCalendar(imported);
}

int importHolidays(FbConnection &db, const QList<JapaneseHolidays::Holiday> &holidays)
{
    // The whole list is checked before the transaction opens. The limit is in bytes, not
    // characters: 50 double-byte characters make 100 and pass, 51 make 102 and are refused.
    for (const JapaneseHolidays::Holiday &holiday : holidays)
        if (const std::optional<QString> bad = Cp932::firstUnencodable(holiday.name))
            throw EncodingError(Cp932::unencodableMessage(*bad));
        else if (Cp932::byteLength(holiday.name) > 100)
            throw ClockLogError(QStringLiteral("祝日名「%1」が100バイトを超えています。").arg(holiday.name));
    FbTransaction transaction(db);
    // Deletion is by whole year, so a list with only part of a year leaves just that part stored.
    // It must precede the inserts, since the date is the primary key and an old row would clash.
    for (const int year : HolidayCsv::years(holidays))
        db.execute(QStringLiteral("DELETE FROM T_SYUKUJITSU WHERE SYUKUJITSU_DATE >= :S_DATE AND "
                                  "SYUKUJITSU_DATE < :E_DATE"),
                   {{QStringLiteral("S_DATE"), QDate(year, 1, 1)},
                    {QStringLiteral("E_DATE"), QDate(year + 1, 1, 1)}});
    // For the same reason a date occurring twice in the list fails at its second insert, before
    // the commit is reached.
    for (const JapaneseHolidays::Holiday &holiday : holidays)
        db.execute(
            QStringLiteral("INSERT INTO T_SYUKUJITSU (SYUKUJITSU_DATE, SYUKUJITSU_NAME) VALUES (:D, :NAME)"),
            {{QStringLiteral("D"), holiday.date}, {QStringLiteral("NAME"), holiday.name}});
    transaction.commit();
    // A failed insert throws, so reaching this point means the list's size is the number of rows
    // inserted.
    return static_cast<int>(holidays.size());
}

} // namespace WorkingTimeStore
