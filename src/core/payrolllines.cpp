/*
 * Turns the employees' summaries into the bytes of an import file, and layouts into stored JSON
 * and back. lines() walks the layout's columns for the header and for each employee, field() picks
 * and formats one value, and encode() makes bytes of the finished lines. One table supplies the
 * standard order, the stored keys and the headings. Stored text is read leniently: an entry that
 * cannot be understood is dropped or gets a default, and no error is reported.
 */
#include "payrolllines.h"

#include "csvline.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace PayrollLines {

namespace {

// One row ties a column to its stored key and its standard heading. The key is what saved layouts
// hold, so after a change of key columnOfKey() no longer finds the column in them and it drops
// out.
struct ColumnInfo
{
    Column column;
    const char *key;
    const char16_t *heading;
};

// The order of the standard layout.
constexpr ColumnInfo kColumns[] = {
    {Column::Code, "code", u"社員No"},
    {Column::Name, "name", u"氏名"},
    {Column::Days, "days", u"出勤日数"},
    {Column::Actual, "actual", u"実働時間"},
    {Column::WithinLimits, "within", u"法定内時間"},
    {Column::Overtime, "overtime", u"時間外労働"},
    {Column::Over60, "over60", u"月60時間超"},
    {Column::Night, "night", u"深夜労働"},
    {Column::LegalRest, "legalrest", u"法定休日労働"},
    {Column::CompanyRest, "companyrest", u"所定休日労働"},
};

const ColumnInfo &info(Column column)
{
    for (const ColumnInfo &c : kColumns)
        if (c.column == column)
            return c;
    // Not reached while kColumns has a row for every Column; a value without one would be treated
    // as the code column.
    return kColumns[0];
}

} // namespace

QList<Column> allColumns()
{
    QList<Column> list;
    for (const ColumnInfo &c : kColumns)
        list.append(c.column);
    return list;
}

QString standardHeading(Column column)
{
    return QString::fromUtf16(info(column).heading);
}

QString key(Column column)
{
    return QString::fromLatin1(info(column).key);
}

std::optional<Column> columnOfKey(const QString &key)
{
    for (const ColumnInfo &c : kColumns)
        if (key == QLatin1String(c.key))
            return c.column;
    return std::nullopt;
}

QString notationKey(Notation notation)
{
    switch (notation) {
    case Notation::Decimal:
        return QStringLiteral("decimal");
    case Notation::HoursMinutes:
        return QStringLiteral("hm");
    case Notation::Minutes:
        return QStringLiteral("minutes");
    }
    return QStringLiteral("decimal");
}

std::optional<Notation> notationOfKey(const QString &key)
{
    // Comparing with notationKey() keeps one spelling for writing and reading. A new notation has
    // to join this list too, or its stored key would be read back as unknown.
    for (Notation n : {Notation::Decimal, Notation::HoursMinutes, Notation::Minutes})
        if (key == notationKey(n))
            return n;
    return std::nullopt;
}

QString durationText(int minutes, Notation notation)
{
    switch (notation) {
    case Notation::Decimal:
        return WorkingHours::hoursText(minutes);
    case Notation::HoursMinutes:
        return WorkingHours::clockText(minutes);
    case Notation::Minutes:
        return WorkingHours::minutesText(minutes);
    }
    // Reached only by a value outside the enum, which is written as decimal hours, matching the
    // fallback in notationKey().
    return WorkingHours::hoursText(minutes);
}

QString encodingKey(Encoding encoding)
{
    return encoding == Encoding::Utf8 ? QStringLiteral("utf-8") : QStringLiteral("cp932");
}

std::optional<Encoding> encodingOfKey(const QString &key)
{
    for (Encoding e : {Encoding::Windows31J, Encoding::Utf8})
        if (key == encodingKey(e))
            return e;
    return std::nullopt;
}

Layout standardLayout()
{
    Layout layout;
    for (Column column : allColumns())
        layout.columns.append({column, standardHeading(column)});
    return layout;
}

QString codeText(const QString &code)
{
    return QLatin1Char('\'') + code;
}

QString field(const Employee &employee, Column column, Notation notation, bool codeAsText)
{
    const WorkingHours::Summary &s = employee.summary;
    switch (column) {
    case Column::Code:
        // The mark makes any code text, so no formula guard is needed after it.
        return codeAsText ? codeText(employee.code)
                          : CsvLine::guarded(employee.code, CsvLine::FormulaGuard::On);
    case Column::Name:
        return CsvLine::guarded(employee.name, CsvLine::FormulaGuard::On);
    case Column::Days:
        // A count of days, not a duration, so the layout's notation does not apply.
        return QString::number(s.daysArrived);
    case Column::Actual:
        return durationText(s.actual, notation);
    case Column::WithinLimits:
        return durationText(s.withinLimits, notation);
    case Column::Overtime:
        return durationText(s.overtime, notation);
    case Column::Over60:
        // These minutes are also contained in the overtime column, so the two columns must not be
        // added together.
        return durationText(s.overtimeBeyond60(), notation);
    case Column::Night:
        return durationText(s.night, notation);
    case Column::LegalRest:
        return durationText(s.legalRest, notation);
    case Column::CompanyRest:
        return durationText(s.companyRest, notation);
    }
    return QString();
}

QStringList lines(const QList<Employee> &employees, const Layout &layout)
{
    QStringList result;
    if (layout.header) {
        QStringList headings;
        for (const LayoutColumn &c : layout.columns)
            headings.append(CsvLine::guarded(c.heading, CsvLine::FormulaGuard::On));
        result.append(CsvLine::join(headings));
    }
    for (const Employee &employee : employees) {
        QStringList fields;
        fields.reserve(layout.columns.size());
        // The header and the employee lines follow the same column list, which keeps each value
        // under its heading; a column listed twice is written twice.
        for (const LayoutColumn &c : layout.columns)
            fields.append(field(employee, c.column, layout.notation, layout.codeAsText));
        result.append(CsvLine::join(fields));
    }
    return result;
}

QByteArray encode(const QStringList &lines, Encoding encoding)
{
    if (encoding == Encoding::Windows31J)
        return CsvLine::encodeLines(lines);
    // The byte order mark comes first and is written even when there are no lines, so an empty
    // list gives three bytes.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

QString layoutsToText(const QList<Layout> &layouts)
{
    QJsonArray array;
    for (const Layout &layout : layouts) {
        QJsonArray columns;
        // Columns are stored by key and not by enum number, so reordering the enum does not change
        // what a saved layout means.
        for (const LayoutColumn &c : layout.columns)
            columns.append(QJsonObject{{QStringLiteral("column"), key(c.column)},
                                       {QStringLiteral("heading"), c.heading}});
        array.append(QJsonObject{{QStringLiteral("name"), layout.name},
                                 {QStringLiteral("columns"), columns},
                                 {QStringLiteral("notation"), notationKey(layout.notation)},
                                 {QStringLiteral("encoding"), encodingKey(layout.encoding)},
                                 {QStringLiteral("header"), layout.header},
                                 {QStringLiteral("codeAsText"), layout.codeAsText}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<Layout> layoutsFromText(const QString &text)
{
    QList<Layout> layouts;
    // Text that is not JSON, or has no array at the top, yields an empty array here, so the result
    // is an empty list.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        Layout layout;
        layout.name = object.value(QStringLiteral("name")).toString().trimmed();
        for (const QJsonValue &c : object.value(QStringLiteral("columns")).toArray()) {
            const QJsonObject column = c.toObject();
            // An unknown key costs only its own column and the others keep their order. A missing
            // heading stays empty; the standard one is not put in its place.
            if (const auto which = columnOfKey(column.value(QStringLiteral("column")).toString()))
                layout.columns.append({*which, column.value(QStringLiteral("heading")).toString()});
        }
        // A hand-edited value falls back to what a new layout has.
        layout.notation =
            notationOfKey(object.value(QStringLiteral("notation")).toString()).value_or(Notation::Decimal);
        layout.encoding =
            encodingOfKey(object.value(QStringLiteral("encoding")).toString()).value_or(Encoding::Windows31J);
        // The default applies when the value is missing or not a JSON boolean, so the string
        // "false" is read as true. These fallbacks repeat the initial values in Layout and have to
        // change together with them.
        layout.header = object.value(QStringLiteral("header")).toBool(true);
        layout.codeAsText = object.value(QStringLiteral("codeAsText")).toBool(true);
        // Checked only after the columns are read, because a layout can lose all of them to
        // unknown keys. A name made of blanks is empty by now through the trimming above.
        if (layout.name.isEmpty() || layout.columns.isEmpty())
            continue;
        layouts.append(layout);
    }
    return layouts;
}

} // namespace PayrollLines
