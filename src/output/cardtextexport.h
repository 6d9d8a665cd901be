#pragma once

#include "csvline.h"
#include "fbconnection.h"

#include <QDate>
#include <QString>
#include <QStringList>

class DataModules;

// The card text file of one pay period (A_CSV_OUT of the card sheet), without any window: the
// card sheet's command and the command line tool both write through write(), so the two give
// the same bytes. The file is Windows-31J with CR LF after every line: a fixed header, then
// one line of nine quoted fields per card, ordered by employee code and card date.
namespace CardTextExport {

enum class Scope {
    AllEmployees,  // every employee who has not retired
    ShownEmployee, // the employee of the card sheet
};

struct Request
{
    Scope scope = Scope::AllEmployees;
    // The card sheet's employee list text, code ". " name; its code names the employee. May be
    // empty for every employee's cards.
    QString employeeText;
    int year = 0;
    int month = 0;
    // A field that a spreadsheet would run as a formula gets a leading ' (CsvLine).
    CsvLine::FormulaGuard formulaGuard = CsvLine::FormulaGuard::On;
};

enum class Outcome {
    Written,
    CannotCreate,     // the file could not be created, or the target is not a regular file; nothing changed
    EmployeeNotFound, // the list text's code is not in the employee cache: the file is empty
    WriteFailed,      // a line could not be written; the file that was there is as it was
};

// The statement of the export: cards of the period :S_DATE to :E_DATE (both included)
// with their employee, employees with a retirement mark left out (a card whose employee row
// is missing stays, with empty code and name), for ShownEmployee only those of :SYAIN_ID.
QString statement(Scope scope);
// The statement's parameter values.
FbParams parameters(Scope scope, const QDate &start, const QDate &end, int syainId);

// Creates the file and writes the cards of the request's pay period, by the closing day and
// display mode of the cached company record, each card as it is fetched. Throws FbError when
// the cards cannot be read.
Outcome write(DataModules &data, const Request &request, const QString &path);

} // namespace CardTextExport
