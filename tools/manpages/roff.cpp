#include "roff.h"

#include <QStringList>

namespace Roff {

namespace {

// Words that a reader types or searches for (options, paths, variable names) are never
// hyphenated at a line's end.
bool isLiteral(QStringView word)
{
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('/') ||
            (c == QLatin1Char('.') && i + 1 < word.size()))
            return true;
    }
    return false;
}

QString escapedCharacters(QStringView word)
{
    QString out;
    for (const char32_t c : word.toUcs4()) {
        if (c == U'\\')
            out += QStringLiteral("\\e");
        else if (c == U'-')
            out += QStringLiteral("\\-");
        else if (c < 0x80)
            out += QChar(char16_t(c));
        else
            // groff reads its input as Latin-1 unless a preprocessor converts it: other
            // characters go as Unicode code points, which every UTF-8 terminal shows.
            out += QStringLiteral("\\[u") +
                   QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')) +
                   QLatin1Char(']');
    }
    return out;
}

bool isPlaceholder(const QString &word)
{
    bool letter = false;
    for (const QChar c : word) {
        if (c.isLower())
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}

QString synopsisWord(const QString &token)
{
    qsizetype first = 0;
    qsizetype last = token.size();
    while (first < last && QStringLiteral("[(").contains(token.at(first)))
        ++first;
    while (last > first && QStringLiteral("])").contains(token.at(last - 1)))
        --last;
    const QString core = token.mid(first, last - first);
    if (core.isEmpty() || core == QLatin1String("|"))
        return token;
    const QString font = isPlaceholder(core) ? QStringLiteral("\\fI") : QStringLiteral("\\fB");
    // "\%" stops hyphenation only at the start of the word, before any bracket.
    return QStringLiteral("\\%") + token.left(first) + font + escapedCharacters(core) +
           QStringLiteral("\\fR") + token.mid(last);
}

} // namespace

QString escaped(const QString &text)
{
    QStringList words;
    for (const QStringView word : QStringView(text).split(QLatin1Char(' ')))
        words << (isLiteral(word) ? QStringLiteral("\\%") : QString()) + escapedCharacters(word);
    QString out = words.join(QLatin1Char(' '));
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

QString synopsis(const QString &line)
{
    QStringList words;
    for (const QString &token : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words << synopsisWord(token);
    return words.join(QLatin1Char(' '));
}

} // namespace Roff
