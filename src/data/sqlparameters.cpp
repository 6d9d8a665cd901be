/*
 * Rewrites named parameters as "?" in one pass from left to right. parse() decides which part of a
 * statement may hold parameters, and translate() copies that part while replacing the names. Each
 * "?" it writes goes with one entry in names, so the position in the list tells which value
 * belongs to which mark.
 */
#include "sqlparameters.h"

namespace {
// A digit cannot start a name, so a colon followed by a digit is copied as it is.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}
} // namespace

SqlParameters SqlParameters::parse(const QString &statement)
{
    // 16 characters are enough for the longest keyword tested below, "EXECUTE BLOCK" with 13.
    SqlParameters result;
    // In data definition (procedure bodies) ":NAME" is a local variable, not a parameter.
    const QString head = statement.trimmed().left(16).toUpper();
    for (const char *ddl : {"CREATE", "ALTER", "RECREATE"}) {
        if (head.startsWith(QLatin1String(ddl))) {
            result.sql = statement;
            return result;
        }
    }
    if (head.startsWith(QLatin1String("EXECUTE BLOCK"))) {
        // A block's inputs are declared in the parentheses after its name ("X INTEGER =
        // :X"); only there is ":NAME" a parameter, in the body it is the block's variable.
        const qsizetype open = statement.indexOf(QLatin1Char('('));
        // Just blanks may stand between BLOCK and the parenthesis. In "EXECUTE BLOCK AS ...
        // COUNT(" the first parenthesis belongs to the body, so the block has no inputs and stays
        // unchanged.
        const qsizetype blockEnd = statement.toUpper().indexOf(QLatin1String("BLOCK")) + 5;
        if (open < 0 || !statement.mid(blockEnd, open - blockEnd).trimmed().isEmpty()) {
            result.sql = statement;
            return result;
        }
        // Nesting is counted because types have parentheses too: in "(X VARCHAR(5) = :X)" the
        // depth runs 1, 2, 1, 0 and the search stops at the last one. If the list is never closed,
        // close ends at the end of the text and all of it is translated.
        int depth = 0;
        qsizetype close = open;
        for (; close < statement.size(); ++close) {
            if (statement.at(close) == QLatin1Char('('))
                ++depth;
            else if (statement.at(close) == QLatin1Char(')') && --depth == 0)
                break;
        }
        translate(statement.left(close), result);
        result.sql += statement.mid(close);
        return result;
    }
    translate(statement, result);
    return result;
}

// Appends to the result and does not clear it, so parse() can add the untranslated rest of a block
// afterwards.
void SqlParameters::translate(const QString &statement, SqlParameters &result)
{
    result.sql.reserve(result.sql.size() + statement.size());
    const qsizetype n = statement.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = statement.at(i);
        // Quoted strings and identifiers are copied unchanged.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype start = i++;
            while (i < n) {
                if (statement.at(i) == c) {
                    // A doubled quote is part of the text and does not end it: 'O''Brien :X' is
                    // copied as one string and its :X is left alone.
                    if (i + 1 < n && statement.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps over the closing quote; qMin() keeps an unclosed string from running past the
            // end.
            i = qMin(i + 1, n);
            result.sql += statement.mid(start, i - start);
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && statement.at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = statement.indexOf(QLatin1Char('\n'), i);
            // The line break is not part of the comment; the next round copies it as an ordinary
            // character.
            const qsizetype stop = end < 0 ? n : end;
            result.sql += statement.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && statement.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = statement.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            result.sql += statement.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && isNameStart(statement.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(statement.at(j)))
                ++j;
            // "ID = :syain_id" becomes "ID = ?" with the name SYAIN_ID. Upper case matches the
            // keys under which SqlStatement::setParam() stores values.
            result.names << statement.mid(i + 1, j - i - 1).toUpper();
            result.sql += QLatin1Char('?');
            i = j;
            continue;
        }
        result.sql += c;
        ++i;
    }
}
