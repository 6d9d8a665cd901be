/*
 * Collects the widths, rows and notes of the figures into one plain text table on a stream.
 * Printing walks the list for the widths, again for the rows and a third time for the details,
 * then ends with the two counts. Both counts skip informational figures, so they speak of the same
 * set.
 */
#include "resulttable.h"

#include <QTextStream>

namespace {

// Pads by characters; every text in the table is ASCII so that columns line up in any
// terminal.
QString cell(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

} // namespace

int ResultTable::metCount() const
{
    // An informational figure is left out even if its met flag is set, which keeps this result
    // from exceeding count().
    int met = 0;
    for (const Figure &f : m_figures)
        met += f.met && !f.informational ? 1 : 0;
    return met;
}

int ResultTable::count() const
{
    int targets = 0;
    for (const Figure &f : m_figures)
        targets += f.informational ? 0 : 1;
    return targets;
}

void ResultTable::print(QTextStream &out, const QString &heading) const
{
    // The starting widths are the lengths of the headings, so a column with short entries still
    // fits its title.
    int nameWidth = 6, workWidth = 8, measuredWidth = 8, targetWidth = 6;
    for (const Figure &f : m_figures) {
        nameWidth = qMax(nameWidth, int(f.name.size()));
        workWidth = qMax(workWidth, int(f.workload.size()));
        measuredWidth = qMax(measuredWidth, int(f.measured.size()));
        targetWidth = qMax(targetWidth, int(f.target.size()));
    }
    // Four " | " separators take 12 characters and the result column takes 6, the length of
    // "MISSED"; with the smallest widths the rule is 28 + 18 = 46 long.
    const QString rule =
        QString(nameWidth + workWidth + measuredWidth + targetWidth + 6 * 2 + 6, QLatin1Char('-'));
    out << heading << '\n' << rule << '\n';
    out << cell(QStringLiteral("figure"), nameWidth) << " | " << cell(QStringLiteral("workload"), workWidth)
        << " | " << cell(QStringLiteral("measured"), measuredWidth) << " | "
        << cell(QStringLiteral("target"), targetWidth) << " | result\n"
        << rule << '\n';
    for (const Figure &f : m_figures) {
        out << cell(f.name, nameWidth) << " | " << cell(f.workload, workWidth) << " | "
            << cell(f.measured, measuredWidth) << " | " << cell(f.target, targetWidth) << " | "
            << (f.informational ? "info"
                : f.met         ? "met"
                                : "MISSED")
            << '\n';
    }
    out << rule << '\n';
    for (const Figure &f : m_figures) {
        if (!f.detail.isEmpty())
            out << "  " << f.name << ": " << f.detail << '\n';
    }
    out << "targets met: " << metCount() << " of " << count() << '\n';
    out.flush();
}
