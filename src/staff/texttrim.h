#pragma once

#include <QString>

// Trimming as the employee editor compares and stores names and codes: blanks and control
// characters (everything up to U+0020) go at both ends, while the ideographic space U+3000,
// which Japanese names may carry on purpose, stays. QString::trimmed() would drop it.
namespace TextTrim {

QString trim(const QString &text);

} // namespace TextTrim
