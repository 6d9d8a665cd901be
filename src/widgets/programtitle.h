#pragma once

#include <QString>

// The program's title: the main window's caption and the caption of every message box. It is
// not handed to Qt as the application's display name, since Qt would then append it to every
// window title on X11.
namespace ProgramTitle {
inline QString text()
{
    return QStringLiteral("クロックログ");
}
} // namespace ProgramTitle
