#pragma once

#include <QString>

// Text for groff's man macros.
namespace Roff {

// Backslashes as \e, every hyphen as \- (so that options copied from a terminal stay ASCII
// hyphen-minus), characters beyond ASCII as \[uXXXX], no hyphenation inside options, paths
// and names, and a leading "." or "'" guarded, so that no text is read as a request.
QString escaped(const QString &text);

// A synopsis in the man page convention: options, the program and command names and literal
// values bold, placeholders (upper-case words such as FILE or YYYY-MM) italic, brackets,
// parentheses and bars roman. "export-cards --month YYYY-MM (--all | --code CODE)".
QString synopsis(const QString &line);

} // namespace Roff
