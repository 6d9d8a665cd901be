#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>

// A bounded, repeatable fuzzing loop: a fixed seed (CLOCKLOG_FUZZ_SEED changes it) and a
// limit in iterations and in seconds (CLOCKLOG_FUZZ_SECONDS lengthens a run by hand), so a
// failure found once is found again with the same seed, and a slow machine or a sanitizer
// build only does fewer iterations.
class FuzzRun final
{
public:
    FuzzRun(quint32 seed, int maxIterations, double defaultSeconds = 3.0);

    // False once the run is over; counts the iterations.
    bool next();
    int iterations() const { return m_iterations; }
    quint32 seed() const { return m_seed; }
    QRandomGenerator &random() { return m_random; }

    int below(int bound) { return bound <= 0 ? 0 : int(m_random.bounded(bound)); }
    bool chance(int percent) { return below(100) < percent; }
    QByteArray bytes(int length);
    // Caps this process's address space (RLIMIT_AS) at what it uses now plus `headroom`, so
    // that a reader that reserves memory from a length in its input fails here with
    // std::bad_alloc instead of quietly getting gigabytes of untouched pages from the
    // kernel. False where it cannot be set, and under AddressSanitizer, whose shadow memory
    // needs terabytes of address space.
    static bool limitAddressSpace(qint64 headroom);

    // The input with a few random edits: flipped bits, replaced, inserted, removed,
    // duplicated bytes, and "interesting" values (0, 0xFF, 0x7F, 0x80) written over it.
    QByteArray mutate(const QByteArray &input, int edits);

private:
    quint32 m_seed;
    QRandomGenerator m_random;
    int m_maxIterations;
    qint64 m_budgetMs;
    QElapsedTimer m_timer;
    int m_iterations = 0;
};
