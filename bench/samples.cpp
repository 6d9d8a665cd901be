#include "samples.h"

#include <algorithm>

qint64 Samples::median() const
{
    if (m_nanoseconds.empty())
        return 0;
    std::vector<qint64> sorted = m_nanoseconds;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    if (sorted.size() % 2 == 1)
        return sorted[middle];
    return (sorted[middle - 1] + sorted[middle]) / 2;
}

double Samples::ratioTo(const Samples &floor) const
{
    const qint64 below = floor.median();
    return below > 0 ? double(median()) / double(below) : 0.0;
}
