#pragma once

#include <QString>

// Whether a spreadsheet file is in use, so that writing it now would fail or pull it from
// under the program that has it open. A file that does not exist is not in use. A file beside
// which LibreOffice keeps its lock file ".~lock.<name>#" is (LibreOffice opens files without
// locking them against others). Nothing else is tried: on Linux an open file can be renamed
// and written, so moving it aside would detect nothing and could fail for reasons of its own.
bool XLS_OPENED_CHK(const QString &path);
