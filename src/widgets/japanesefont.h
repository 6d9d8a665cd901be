#pragma once

#include <QFont>

// The program's proportional Gothic face at a pixel size: "MS PGothic" where Windows fonts
// are installed, IPA's metric-compatible face on Debian, else the default sans-serif.
namespace JapaneseFont {

QFont gothic(int pixelSize);

} // namespace JapaneseFont
