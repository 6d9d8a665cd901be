#pragma once

#include <QDate>
#include <QTime>

#include <vector>

namespace Firebird {
class IMessageMetadata;
class ThrowStatusWrapper;
} // namespace Firebird

// Reading values out of a Firebird message buffer, shared by the connection's statements and
// the row cursor, so that a value read either way is the same. Internal to the data layer.
namespace FbMessage {

// Where and how an output column lies in the fetched message. Read once per statement: asking
// the metadata object costs several interface calls per value, and a month's export reads
// over a hundred thousand values.
struct Column
{
    unsigned nullOffset = 0;
    unsigned offset = 0;
    unsigned type = 0; // without the nullable bit
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
};

// Throws FbException.
std::vector<Column> layout(Firebird::IMessageMetadata *meta, Firebird::ThrowStatusWrapper *status);

// An integer with a negative scale as the number it stands for.
double scaled(qint64 value, int scale);
// date: an ISC_DATE, time: an ISC_TIME.
QDate decodeDate(int date);
// Fractions are ten-thousandths of a second; what a QTime cannot hold goes to *tenthsOfMs.
QTime decodeTime(unsigned time, int *tenthsOfMs = nullptr);

} // namespace FbMessage
