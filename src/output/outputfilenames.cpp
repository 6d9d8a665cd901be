/*
 * Builds the proposed file names from the employee text, year and month. Names with the employee
 * text pass through withoutSeparators(); the one for all employees holds just fixed text and
 * numbers.
 */
#include "outputfilenames.h"

namespace {

QString monthText(int year, int month)
{
    // The month is not padded: 7 gives 7月, not 07月.
    return QStringLiteral("%1年%2月").arg(year).arg(month);
}

} // namespace

namespace OutputFileNames {

QString cardText(bool allEmployees, const QString &employeeText, int year, int month)
{
    if (allEmployees)
        return QStringLiteral("クロックログ【") + monthText(year, month) + QStringLiteral("】");
    return withoutSeparators(QStringLiteral("クロックログ【") + employeeText + QLatin1Char(' ') +
                             monthText(year, month) + QStringLiteral("】"));
}

QString cardSheetWorkbook(const QString &employeeText, int year, int month)
{
    return withoutSeparators(QStringLiteral("クロックログ【") + employeeText + QLatin1Char(' ') +
                             monthText(year, month) + QStringLiteral("】.xls"));
}

QString withoutSeparators(const QString &name)
{
    // Works on a copy; A/B\C becomes A_B_C.
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    safe.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return safe;
}

} // namespace OutputFileNames
