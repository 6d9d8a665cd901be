#pragma once

#include <QString>
#include <QStringList>

// The program's own read-only files and version.
namespace ProgramFiles {

// The version the program was built as ("1.2.0").
QString productVersion();

// Folders searched for a data file, in order: the installed share/clocklog beside the
// program, the configured install folder, then the build and source trees, so that a
// program started from its build folder finds the files of its checkout.
QStringList dataFolders();
// The first existing file of that relative path ("print/clocklog.xls", "マニュアル.pdf");
// the path in the first folder when none exists, so a caller's error names a real place.
QString dataFile(const QString &relativePath);

} // namespace ProgramFiles
