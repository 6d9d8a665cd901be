#pragma once

#include <QString>

// Whether a spreadsheet file is in use, so that writing it now would fail or pull it from
// under the program that has it open. A file that does not exist is not in use. A file beside
// which LibreOffice keeps its lock file ".~lock.<name>#" is (LibreOffice opens files without
// locking them against others). Otherwise the file is moved to its own path with "_" appended
// and back: it is in use when either move fails, as it does for a file open in Excel on
// Windows. A file named like that "_" already beside it makes the first move fail too.
bool XLS_OPENED_CHK(const QString &path);
