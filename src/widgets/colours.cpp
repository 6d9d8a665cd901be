#include "colours.h"

namespace Colours {

QColor fromBgr(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int toBgr(const QColor &colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

QColor fromBgrHex(const QString &hex)
{
    bool ok = false;
    const int value = hex.trimmed().toInt(&ok, 16);
    if (!ok)
        return QColor(Qt::white);
    // "FDE3E1": blue FD, green E3, red E1, the same layout as the integers.
    return fromBgr(value);
}

QString toBgrHex(const QColor &colour)
{
    return QStringLiteral("%1").arg(toBgr(colour), 6, 16, QLatin1Char('0')).toUpper();
}

QColor warningBackground()
{
    return QColor(0xFF, 0xD2, 0xC8);
}

QColor warningText()
{
    return QColor(0xA0, 0x00, 0x00);
}

} // namespace Colours
