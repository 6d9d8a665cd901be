/*
 * Turns the raw parts of a Firebird message into usable values: the column layout is read from the
 * metadata in one pass, and the other functions each convert one scaled integer, date or time.
 */
#include "fbmessage.h"

#include "fbapi.h"

#include <firebird/Interface.h>

#include <type_traits>

static_assert(std::is_same_v<ISC_DATE, int> && std::is_same_v<ISC_TIME, unsigned>);

namespace FbMessage {

std::vector<Column> layout(Firebird::IMessageMetadata *meta, Firebird::ThrowStatusWrapper *status)
{
    std::vector<Column> columns(meta->getCount(status));
    for (unsigned i = 0; i < columns.size(); ++i) {
        Column &c = columns[i];
        c.nullOffset = meta->getNullOffset(status, i);
        c.offset = meta->getOffset(status, i);
        c.type = meta->getType(status, i) & ~1u;
        c.scale = meta->getScale(status, i);
        c.length = meta->getLength(status, i);
        c.charset = meta->getCharSet(status, i);
    }
    return columns;
}

// Divides by ten once per negative scale step: 12345 with scale -2 gives 123.45. A scale of zero
// or more leaves the value unchanged.
double scaled(qint64 value, int scale)
{
    double result = double(value);
    for (int i = 0; i < -scale; ++i)
        result /= 10.0;
    return result;
}

QDate decodeDate(int date)
{
    unsigned y = 0, m = 0, d = 0;
    FbApi::util()->decodeDate(date, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

QTime decodeTime(unsigned time, int *tenthsOfMs)
{
    unsigned h = 0, mi = 0, s = 0, fractions = 0;
    FbApi::util()->decodeTime(time, &h, &mi, &s, &fractions);
    if (tenthsOfMs)
        *tenthsOfMs = int(fractions % 10);
    // 4567 fractions become 456 ms here, with 7 left for tenthsOfMs.
    return QTime(int(h), int(mi), int(s), int(fractions / 10));
}

} // namespace FbMessage
