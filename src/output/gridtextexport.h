#pragma once

#include "csvline.h"
#include "gridcolumn.h"

#include <QList>
#include <QString>

class RecordSet;
class TextFileWriter;

// The grid text file: the rows of a list grid's record set under the grid's column titles,
// one quoted field per column of the grid's column list, hidden columns included, in the
// order the user sees them. It knows nothing about the data; CSV_EXPORT is its window side.
namespace GridTextExport {

// The titles, each without its row separators ";"; a column without a title of its own takes
// its field's display name. Throws ClockLogError for a column whose field the set lacks.
QString headerLine(const QList<GridColumn> &columns, const RecordSet &set);
// A row's plain values (texts unchanged, numbers shortest), each without CR LF pairs. Throws
// ClockLogError for a column whose field the set lacks.
QString rowLine(const QList<GridColumn> &columns, const RecordSet &set, int row,
                CsvLine::FormulaGuard guard = CsvLine::FormulaGuard::On);

// Writes the header and every row from the first, moving the record set along with its
// displays detached; it is left on its last row. False when a line could not be written (the
// lines before it stay).
bool write(TextFileWriter &file, const QList<GridColumn> &columns, RecordSet &set,
           CsvLine::FormulaGuard guard = CsvLine::FormulaGuard::On);

} // namespace GridTextExport
