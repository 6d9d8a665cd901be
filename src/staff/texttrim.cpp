/*
 * Narrows the text from both ends with two indexes; a text of blanks alone comes out empty.
 */
#include "texttrim.h"

namespace TextTrim {

QString trim(const QString &text)
{
    const auto isBlank = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace TextTrim
