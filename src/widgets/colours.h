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

// A forgotten clock-out, wherever it is shown: dark red on pale red, apart from every row,
// selection and weekend colour the grids use.
QColor warningBackground();
QColor warningText();

} // namespace Colours
