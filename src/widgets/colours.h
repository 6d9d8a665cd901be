#pragma once

#include <QColor>
#include <QString>

// Colours as the settings store keeps them: integers laid out 0x00BBGGRR (red in the low
// byte), and the colour chooser's custom colours as six hex digits blue-green-red.
namespace Colours {

QColor fromBgr(int value);
int toBgr(const QColor &colour);
QColor fromBgrHex(const QString &hex);
QString toBgrHex(const QColor &colour);

} // namespace Colours
