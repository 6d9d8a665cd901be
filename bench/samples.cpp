/*
 * Reduces the recorded timings and counts to medians, sorting a copy so that the recorded order
 * stays untouched.
 */
#include "samples.h"

#include <algorithm>

qint64 Samples::medianOf(std::vector<qint64> values)
{
    // Callers rule out an empty vector, for which middle - 1 would wrap around.
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    // Integer division: 3 and 6 give 4.
    return (values[middle - 1] + values[middle]) / 2;
}

qint64 Samples::median() const
{
    return m_nanoseconds.empty() ? 0 : medianOf(m_nanoseconds);
}

qint64 Samples::medianCount() const
{
    return m_counts.empty() ? -1 : medianOf(m_counts);
}

double Samples::ratioTo(const Samples &floor) const
{
    const qint64 below = floor.median();
    return below > 0 ? double(median()) / double(below) : 0.0;
}
