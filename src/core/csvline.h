#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Lines of the comma-separated text files: the card text file and the grid text file.
// Every field is enclosed in double quotes and a double quote inside a value is doubled,
// so that any reader of such files gets the value back even when it holds a quote. Lines
// carry no line end; encodeLines() adds CR LF after every line, the last one included.
namespace CsvLine {

// One card of the card text file.
struct CardLineInput
{
    QString code;
    QString name;
    QDate date;
    QString weekday;
    QDateTime in;
    QDateTime out;
    std::optional<double> breakHours;
    std::optional<double> actualHours;
    QString remark;
    int displayMode = 0;
};

// A spreadsheet that opens the file reads a field beginning with one of these as a formula
// (=1+1 becomes 2, =HYPERLINK(…) a live link). Any employee can type a remark, and payroll
// opens the file, so by default such a field is written with a leading ' that makes the
// spreadsheet keep it as text.
enum class FormulaGuard { Off, On };
// True when the value begins with =, +, -, @, TAB or CR.
bool looksLikeFormula(const QString &value);
// The value with a leading ' when the guard is on and the value looks like a formula.
QString guarded(const QString &value, FormulaGuard guard);

// "say "hi"" -> "\"say \"\"hi\"\"\""; commas and line breaks stay as they are.
QString quoted(const QString &value);
// The quoted fields joined by single commas, each guarded first when the guard is on.
QString join(const QStringList &fields, FormulaGuard guard = FormulaGuard::Off);

// The fixed header line of the card text file.
QString cardHeader();
// Date as "yyyy/mm/dd", arrival and leaving as "h:mm" time of day (empty when missing),
// break and actual time in the company's display mode (empty when null).
// With the guard on, code, name and remark are guarded (the fields people type).
QString cardLine(const CardLineInput &card, FormulaGuard guard = FormulaGuard::Off);
// The same line appended to `line`: a writer of many lines keeps one string for all of them.
void appendCardLine(QString &line, const CardLineInput &card, FormulaGuard guard = FormulaGuard::Off);

// A grid column title with its row separators ";" removed (two title rows run together).
QString gridHeaderField(const QString &title);
// A grid value with every CR LF pair removed; a lone CR or LF is kept.
QString gridValue(const QString &plainText);

// The file's bytes: Windows-31J with CR LF after every line. Throws EncodingError naming
// the first character that Windows-31J cannot hold.
QByteArray encodeLines(const QStringList &lines);
// Appends one line's bytes and its CR LF, as encodeLines() would write them. Throws
// EncodingError like encodeLines(); the bytes are then left unchanged.
void appendEncodedLine(QByteArray &bytes, const QString &line);

} // namespace CsvLine
