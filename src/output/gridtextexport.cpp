/*
 * Turns a record set into a title line and one line per row, passing each to a TextFileWriter as
 * it is built. headerLine and rowLine walk the same column list in the same order, which keeps
 * values under their titles. write neither opens nor finishes the file; its caller must do both.
 */
#include "gridtextexport.h"

#include "clocklogerror.h"
#include "csvline.h"
#include "recordset.h"
#include "recordsetdetach.h"
#include "textfilewriter.h"

#include <QStringList>

namespace {

// Turns a failed lookup into an exception, so that both line builders can use the field unchecked.
const FieldDef &requireField(const RecordSet &set, const QString &name)
{
    const FieldDef *field = set.field(name);
    if (!field)
        throw ClockLogError(QStringLiteral("フィールド '%1' が見つかりません。").arg(name));
    return *field;
}

} // namespace

namespace GridTextExport {

QString headerLine(const QList<GridColumn> &columns, const RecordSet &set)
{
    QStringList fields;
    fields.reserve(columns.size());
    for (const GridColumn &column : columns) {
        const FieldDef &field = requireField(set, column.fieldName);
        const QString title = column.title.isEmpty() ? field.displayLabel : column.title;
        fields << CsvLine::gridHeaderField(title);
    }
    return CsvLine::join(fields);
}

QString rowLine(const QList<GridColumn> &columns, const RecordSet &set, int row, CsvLine::FormulaGuard guard)
{
    QStringList fields;
    fields.reserve(columns.size());
    for (const GridColumn &column : columns) {
        const FieldDef &field = requireField(set, column.fieldName);
        const QString value = CsvLine::gridValue(set.plainText(row, column.fieldName));
        // Only text can carry a formula someone typed; a negative number stays a number.
        fields << (field.kind == FieldKind::Text ? CsvLine::guarded(value, guard) : value);
    }
    return CsvLine::join(fields);
}

bool write(TextFileWriter &file, const QList<GridColumn> &columns, RecordSet &set,
           CsvLine::FormulaGuard guard)
{
    RecordSetDetach detached(set);
    try {
        set.first();
        // Written before the eof test, so an empty record set gives a file with the titles alone
        // and still counts as success. A missing field throws here, before any line is written.
        if (!file.writeLine(headerLine(columns, set)))
            return false;
        while (!set.eof()) {
            if (!file.writeLine(rowLine(columns, set, set.currentRow(), guard)))
                return false;
            set.next();
        }
    } catch (const ClockLogError &) {
        // The error's text is dropped here; the caller learns only that the export failed.
        return false;
    }
    return true;
}

} // namespace GridTextExport
