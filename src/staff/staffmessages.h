#pragma once

#include <QString>

// Texts that the employee windows share with the rest of the program's editors.
namespace StaffMessages {

// Shown when an apply writes nothing: another PC changed or took the row meanwhile.
inline QString conflict()
{
    return QStringLiteral(
        "登録が競合しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除された可能性"
        "があります。\r\n編集を中止して再度開き直してください。");
}

} // namespace StaffMessages
