/*
 * Moves a path between the two program-files folders by plain text replacement, one pass for each
 * separator style.
 */
#include "programfilesfolder.h"

namespace ProgramFilesFolder {

namespace {

QString segment(const QString &name, QChar separator)
{
    // The separators belong to the search text, so "/Program Files/" does not match inside
    // "/Program Files (x86)/".
    return separator + name + separator;
}

} // namespace

QString adjust(const QString &path, const QString &osBit)
{
    const QString plain = QStringLiteral("Program Files");
    const QString x86 = QStringLiteral("Program Files (x86)");
    const bool to64 = osBit == QStringLiteral("64bit");
    const bool to32 = osBit == QStringLiteral("32bit");
    if (!to64 && !to32)
        return path;
    const QString &from = to64 ? plain : x86;
    const QString &to = to64 ? x86 : plain;
    // A path already moved comes back unchanged.
    QString result = path;
    // A path copied from a Windows server keeps its backslashes.
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\')})
        result.replace(segment(from, separator), segment(to, separator), Qt::CaseSensitive);
    return result;
}

} // namespace ProgramFilesFolder
