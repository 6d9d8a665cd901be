#pragma once

#include <QIcon>

// The 24-pixel images of the card sheet's two large tool bar buttons, drawn here so that
// the buttons read at a glance: a clock face with an arrow pointing in (clock-in, green) or
// out (clock-out, orange).
namespace PunchIcons {

inline constexpr int Size = 24;

QIcon arrival();
QIcon leaving();

} // namespace PunchIcons
