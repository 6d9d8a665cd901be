#pragma once

#include "clocklogsheet.h"

#include <QString>

class CardSheet;
class DataModules;

// The card sheet written into the spreadsheet template (A_EXCEL of the card sheet), without
// any window: the command of the card sheet window and the command line tool both write
// through write(), so the two give the same file.
namespace CardSheetWorkbook {

// The cards of the open sheet in the order it shows them, its employee list text, year and
// month, the company's display mode and the total actual time (0 when no card has one). The
// record set is walked once with its displays detached; its current card is the same
// afterwards, also when reading fails.
ClockLogSheet fromCardSheet(DataModules &data, CardSheet &sheet);

// Opens the template, fills its first sheet with the open card sheet and writes the result
// to `outputPath`; the written file is read back before it counts. Throws XlsError naming the
// file for a missing or unusable template and for an output that cannot be written or does not
// read back; no output file is left behind then.
void write(DataModules &data, CardSheet &sheet, const QString &templatePath, const QString &outputPath);

// Where the template lies below the program's data files.
inline const QString TemplateFile = QStringLiteral("print/clocklog.xls");

} // namespace CardSheetWorkbook
