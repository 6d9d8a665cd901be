#pragma once

#include <QElapsedTimer>

#include <functional>
#include <vector>

// Repeated timings of one piece of work. The machine is shared, so a figure is a ratio of
// medians: one slow repetition moves neither side.
class Samples final
{
public:
    // Times the work once and keeps the duration, and what the counter (if any) went up by.
    template <typename Work> void time(Work &&work)
    {
        const qint64 before = m_counter ? m_counter() : 0;
        QElapsedTimer timer;
        timer.start();
        work();
        m_nanoseconds.push_back(timer.nsecsElapsed());
        if (m_counter)
            m_counts.push_back(m_counter() - before);
    }

    // Something to count over each timing as well, such as the round trips of a relay.
    void countWith(std::function<qint64()> counter) { m_counter = std::move(counter); }
    // The median of the counts; -1 when nothing was counted.
    qint64 medianCount() const;

    qint64 median() const;
    double medianMs() const { return double(median()) / 1e6; }
    std::size_t count() const { return m_nanoseconds.size(); }

    // This side's median over the other's; 0 when the other has no time.
    double ratioTo(const Samples &floor) const;

private:
    static qint64 medianOf(std::vector<qint64> values);

    std::vector<qint64> m_nanoseconds;
    std::vector<qint64> m_counts;
    std::function<qint64()> m_counter;
};
