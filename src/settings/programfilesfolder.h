#pragma once

#include <QString>

// The database paths of a Windows server name the program-files folder of the server's
// Firebird installation, which is "Program Files (x86)" for a 32-bit Firebird on a 64-bit
// Windows. Choosing the server's operating system moves DBPath and ZIPPath between the
// two folders.
namespace ProgramFilesFolder {

// For "64bit" every "Program Files" folder segment of the path becomes "Program Files (x86)";
// for "32bit" the other way round. Only whole segments are replaced, exactly as written
// (case-sensitive), with either separator; any other path comes back unchanged.
QString adjust(const QString &path, const QString &osBit);

} // namespace ProgramFilesFolder
