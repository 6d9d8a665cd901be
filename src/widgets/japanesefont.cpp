/*
 * Gives QFont an ordered family list, so a missing face falls back to the next name in it.
 */
#include "japanesefont.h"

#include <QStringList>

namespace JapaneseFont {

QFont gothic(int pixelSize)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace JapaneseFont
