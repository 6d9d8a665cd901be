#pragma once

#include <QElapsedTimer>

#include <vector>

// Repeated timings of one piece of work. The machine is shared, so a figure is a ratio of
// medians: one slow repetition moves neither side.
class Samples final
{
public:
    // Times the work once and keeps the duration.
    template <typename Work> void time(Work &&work)
    {
        QElapsedTimer timer;
        timer.start();
        work();
        m_nanoseconds.push_back(timer.nsecsElapsed());
    }

    qint64 median() const;
    double medianMs() const { return double(median()) / 1e6; }
    std::size_t count() const { return m_nanoseconds.size(); }

    // This side's median over the other's; 0 when the other has no time.
    double ratioTo(const Samples &floor) const;

private:
    std::vector<qint64> m_nanoseconds;
};
