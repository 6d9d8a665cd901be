#pragma once

#include <QIcon>

// The program's own images: 24-pixel SVG drawings compiled into the program, so that every
// window shows the same pictures whatever the desktop's icon theme is. Loading them needs Qt's
// SVG image plugin at run time.
namespace ToolIcons {

// The size the drawings are made for; tool bars and buttons show them at this size.
inline constexpr int Size = 24;

QIcon clockIn();
QIcon clockOut();
QIcon newRecord();
QIcon edit();
QIcon remove();
QIcon close();
QIcon ok();
QIcon cancel();
// The application's own picture, for window frames and task bars.
QIcon application();

} // namespace ToolIcons
