/*
 * Drives a fuzz test's loop and makes its input. The constructor settles the seed and both limits,
 * then starts the clock; next() is asked before each iteration. bytes() and mutate() draw from the
 * same generator as the header's helpers, so an added or dropped draw changes every later input of
 * a given seed.
 */
#include "fuzzrun.h"

#include <QFile>
#include <QString>

#include <limits>
#include <sys/resource.h>

// m_random is built from m_seed, so m_seed must stay declared before it in the class.
FuzzRun::FuzzRun(quint32 seed, int maxIterations, double defaultSeconds)
    : m_seed(qEnvironmentVariableIsSet("CLOCKLOG_FUZZ_SEED")
                 ? quint32(qEnvironmentVariableIntValue("CLOCKLOG_FUZZ_SEED"))
                 : seed),
      m_random(m_seed), m_maxIterations(maxIterations)
{
    bool ok = false;
    const double seconds = qEnvironmentVariable("CLOCKLOG_FUZZ_SECONDS").toDouble(&ok);
    m_budgetMs = qint64((ok && seconds > 0 ? seconds : defaultSeconds) * 1000);
    // A run given its own seconds ends by time alone: "0.5" means 500 ms, however many iterations
    // fit.
    if (ok && seconds > 0)
        m_maxIterations = std::numeric_limits<int>::max();
    m_timer.start();
}

bool FuzzRun::limitAddressSpace(qint64 headroom)
{
#if defined(__SANITIZE_ADDRESS__)
    Q_UNUSED(headroom)
    return false;
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    Q_UNUSED(headroom)
    return false;
#endif
#endif
    // The address space in use now, from the kernel's own count ("VmSize: N kB").
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // Stays -1 when no VmSize line is found, which ends in false below.
    qint64 used = -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    if (used <= 0)
        return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    const rlim_t wanted = rlim_t(used + headroom);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        return false;
    // Only the soft limit moves; the hard limit stays, as raising it takes privileges.
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

bool FuzzRun::next()
{
    if (m_iterations >= m_maxIterations || m_timer.elapsed() >= m_budgetMs)
        return false;
    ++m_iterations;
    return true;
}

QByteArray FuzzRun::bytes(int length)
{
    QByteArray result(length, '\0');
    for (int i = 0; i < length; ++i)
        result[i] = char(m_random.bounded(256));
    return result;
}

QByteArray FuzzRun::mutate(const QByteArray &input, int edits)
{
    static const char interesting[] = {'\0', '\xff', '\x7f', '\x80', '\x01', '\xfe'};
    QByteArray data = input;
    for (int e = 0; e < edits; ++e) {
        // May equal the size, so an insertion can append; the other edits then do nothing, and
        // empty input grows only by insertion.
        const int at = below(int(data.size()) + 1);
        switch (below(6)) {
        case 0:
            if (at < data.size())
                data[at] = char(data.at(at) ^ char(1 << below(8)));
            break;
        case 1:
            if (at < data.size())
                data[at] = char(below(256));
            break;
        case 2:
            data.insert(at, char(below(256)));
            break;
        case 3:
            // Never reaches past the end: with 10 bytes and at = 7, one to three go.
            if (at < data.size())
                data.remove(at, 1 + below(qMin<int>(8, int(data.size()) - at)));
            break;
        case 4:
            if (at < data.size())
                data.insert(at, data.mid(at, 1 + below(16)));
            break;
        default:
            if (at < data.size())
                data[at] = interesting[below(int(sizeof interesting))];
            break;
        }
    }
    return data;
}
