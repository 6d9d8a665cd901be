#pragma once

#include <QString>

// The file names the save dialogs propose for the outputs of a card sheet. They carry the
// employee list text ("0001. 山田 太郎"), that is a name someone typed; a path separator in it
// would turn the proposal into a path into another folder, so separators are replaced by "_".
namespace OutputFileNames {

// "クロックログ【2020年7月】" for every employee, "クロックログ【0001. 山田 太郎 2020年7月】" for
// the one shown; without extension.
QString cardText(bool allEmployees, const QString &employeeText, int year, int month);
// "クロックログ【0001. 山田 太郎 2020年7月】.xls".
QString cardSheetWorkbook(const QString &employeeText, int year, int month);

// The text with "/" and "\" replaced by "_".
QString withoutSeparators(const QString &name);

} // namespace OutputFileNames
