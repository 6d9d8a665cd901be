#include "gridwidthshare.h"

#include <QtGlobal>

#include <cmath>
#include <vector>

QList<int> shareGridWidth(const QList<int> &widths, const QList<int> &floors, int room)
{
    const qsizetype count = widths.size();
    std::vector<int> floor(std::size_t(count), 1);
    long long floorSum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // A floor above the column's own width would widen a column the user narrowed.
        floor[std::size_t(i)] = qMax(1, qMin(i < floors.size() ? floors.at(i) : 1, qMax(1, widths.at(i))));
        floorSum += floor[std::size_t(i)];
    }
    if (count == 0 || room <= 0 || floorSum >= room)
        return QList<int>(floor.begin(), floor.end());

    // The columns held at their floor leave the others less room; repeat until no further
    // column falls below its floor (at most once per column).
    std::vector<bool> held(std::size_t(count), false);
    double factor = 1.0;
    for (qsizetype round = 0; round <= count; ++round) {
        long long free = 0;
        long long heldSum = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (held.at(std::size_t(i)))
                heldSum += floor.at(std::size_t(i));
            else
                free += qMax(1, widths.at(i));
        }
        if (free == 0)
            break;
        factor = double(room - heldSum) / double(free);
        bool changed = false;
        for (qsizetype i = 0; i < count; ++i) {
            if (!held.at(std::size_t(i)) && qMax(1, widths.at(i)) * factor < floor.at(std::size_t(i))) {
                held[std::size_t(i)] = true;
                changed = true;
            }
        }
        if (!changed)
            break;
    }

    QList<int> shared;
    shared.reserve(count);
    long long sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        shared << (held.at(std::size_t(i))
                       ? floor.at(std::size_t(i))
                       : qMax(floor.at(std::size_t(i)), int(std::floor(qMax(1, widths.at(i)) * factor))));
        sum += shared.last();
    }
    bool anyFree = false;
    for (qsizetype i = 0; i < count; ++i)
        anyFree = anyFree || !held.at(std::size_t(i));
    for (qsizetype i = 0; sum < room; i = (i + 1) % count) {
        // The last pixels go to the growing columns; a held one takes one only when all are.
        if (anyFree && held.at(std::size_t(i)))
            continue;
        ++shared[i];
        ++sum;
    }
    return shared;
}
