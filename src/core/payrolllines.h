#pragma once

#include "workinghours.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The month's figures as a payroll program imports them: one line per employee with the
// attendance days and the hours the wage ledger records apart, in the columns, order,
// headings, time notation and encoding the payroll program's import expects. The figures
// are WorkingHours::Summary's, exactly as `clocklogctl summary` shows them; this only
// writes them down.
namespace PayrollLines {

enum class Column {
    Code,         // 社員No
    Name,         // 氏名
    Days,         // 出勤日数: days with an arrival
    Actual,       // 実働時間
    WithinLimits, // 法定内時間
    Overtime,     // 時間外労働
    Over60,       // 月60時間超: the part of the overtime beyond 60 hours
    Night,        // 深夜労働
    LegalRest,    // 法定休日労働
    CompanyRest,  // 所定休日労働
};

// Every column, in the order of the standard layout.
QList<Column> allColumns();
// The standard heading ("社員No") and the name a layout is stored by ("code").
QString standardHeading(Column column);
QString key(Column column);
std::optional<Column> columnOfKey(const QString &key);

// Times: hours with two decimals ("7.50": minutes / 60 rounded half up), hours and minutes
// ("7:30", the hours running past 24), or whole minutes ("450"). The minutes are exact
// integers in every notation; only the decimal one rounds.
enum class Notation { Decimal, HoursMinutes, Minutes };
QString notationKey(Notation notation); // "decimal", "hm", "minutes"
std::optional<Notation> notationOfKey(const QString &key);
QString durationText(int minutes, Notation notation);

enum class Encoding { Windows31J, Utf8 };
QString encodingKey(Encoding encoding); // "cp932", "utf-8"
std::optional<Encoding> encodingOfKey(const QString &key);

struct LayoutColumn
{
    Column column = Column::Code;
    QString heading;
    friend bool operator==(const LayoutColumn &, const LayoutColumn &) = default;
};

// What the user set up once for the payroll program: the columns in its order with its
// headings, the notation, the encoding, whether a header line comes first; kept by name.
struct Layout
{
    QString name;
    QList<LayoutColumn> columns;
    Notation notation = Notation::Decimal;
    Encoding encoding = Encoding::Windows31J;
    bool header = true;
    // 社員No with a leading ' so that a spreadsheet keeps 0001 as text (see codeText).
    bool codeAsText = true;
    friend bool operator==(const Layout &, const Layout &) = default;
};

// Every column with its standard heading, decimal hours, Windows-31J, a header line.
Layout standardLayout();

// One employee's line.
struct Employee
{
    QString code;
    QString name;
    WorkingHours::Summary summary;
};

// The code as spreadsheets keep it: "'0001". A spreadsheet reads a bare or quoted 0001 as
// the number 1 and loses the zeros, and ="0001" would be a formula; a leading ' is read as
// text, the same mark the text exports put before a value that looks like a formula.
QString codeText(const QString &code);
// One field of an employee's line.
QString field(const Employee &employee, Column column, Notation notation, bool codeAsText = true);
// The header (when the layout has one) and one line per employee, each field in double
// quotes; the name and the headings, typed by people, with the text exports' formula
// guard. No line end.
QStringList lines(const QList<Employee> &employees, const Layout &layout);

// The file's bytes: CR LF after every line; Windows-31J, or UTF-8 with a byte order mark,
// by which spreadsheets tell UTF-8 from Shift-JIS. Throws EncodingError naming the first
// character Windows-31J cannot hold.
QByteArray encode(const QStringList &lines, Encoding encoding);

// Layouts as the settings keep them: one JSON text. Unreadable entries are skipped, a
// missing column key drops that column; a layout left without columns is skipped.
QString layoutsToText(const QList<Layout> &layouts);
QList<Layout> layoutsFromText(const QString &text);

} // namespace PayrollLines
