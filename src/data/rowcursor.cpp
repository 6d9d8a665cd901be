/*
 * Reads values straight out of the fetched message buffer. forEach() passes the same cursor to the
 * callback for each row and only moves its message pointer; describe() stores the column layout
 * when the metadata object changes. The typed readers look up that layout, check the column's
 * type, then its null indicator, and only then decode the bytes, so a column of the wrong type
 * throws even in a row where it is null.
 */
#include "rowcursor.h"

#include "fbmessage.h"

#include "clocklogerror.h"
#include "cp932.h"
#include "datetimes.h"
#include "fbapi.h"

#include <cstring>

using namespace Firebird;

namespace {

constexpr unsigned kCharsetOctets = 1;

// As FbConnection reads them, so that a value read here equals the one query() gives.
using FbMessage::decodeDate;
using FbMessage::decodeTime;
using FbMessage::scaled;

template <typename T> T read(const unsigned char *data)
{
    T value;
    // Copying the bytes works at any address, while reading through a cast pointer would need the
    // alignment of T.
    std::memcpy(&value, data, sizeof value);
    return value;
}

qint64 whole(unsigned type, const unsigned char *data)
{
    if (type == SQL_SHORT)
        return read<qint16>(data);
    if (type == SQL_LONG)
        return read<qint32>(data);
    return read<qint64>(data);
}

} // namespace

void RowCursor::forEach(FbConnection &connection, const QString &sql, const FbParams &params,
                        const Visit &visit)
{
    RowCursor row;
    connection.forEachMessage(
        sql, params,
        [&](const QList<FbColumn> &columns, IMessageMetadata *metadata, const unsigned char *message) {
            row.m_columns = &columns;
            // m_described starts as null, so the first row fetched gets its layout before the
            // callback can read a value.
            if (metadata != row.m_described)
                row.describe(metadata);
            row.m_message = message;
            return visit(row);
        });
}

void RowCursor::describe(IMessageMetadata *metadata)
{
    // Asked once per statement: the metadata object costs several interface calls per value.
    FbApi::Status status;
    try {
        m_layout = FbMessage::layout(metadata, status.get());
    } catch (const FbException &e) {
        FbApi::rethrow(e);
    }
    m_described = metadata;
}

int RowCursor::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns->size(); ++i) {
        if (m_columns->at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const RowCursor::Layout &RowCursor::layout(int column) const
{
    // The -1 that columnIndex() gives for an unknown name ends here as an exception. It is tested
    // before the cast, which would turn it into a huge index.
    if (column < 0 || std::size_t(column) >= m_layout.size())
        throw ClockLogError(QStringLiteral("列 %1 が読み込まれていません。").arg(column));
    return m_layout[std::size_t(column)];
}

void RowCursor::wrongKind(int column, const char *wanted) const
{
    // The name is looked up without a range check of its own, so callers go through layout()
    // first.
    throw ClockLogError(QStringLiteral("列 %1 は%2ではありません。")
                            .arg(m_columns->at(column).name, QString::fromUtf8(wanted)));
}

bool RowCursor::isNull(int column) const
{
    return read<short>(m_message + layout(column).nullOffset) != 0;
}

QString RowCursor::text(int column) const
{
    const Layout &c = layout(column);
    if (c.type != SQL_TEXT && c.type != SQL_VARYING)
        wrongKind(column, "文字列");
    if (isNull(column))
        return {};
    const char *bytes = reinterpret_cast<const char *>(data(c));
    qsizetype length = c.length;
    // A VARCHAR begins with a two-byte length and its text follows: for "abc" the length is 3 and
    // the text starts at byte 2. A CHAR has no such prefix and takes the length from the layout.
    if (c.type == SQL_VARYING) {
        length = read<quint16>(data(c));
        bytes += 2;
    }
    // Latin-1 maps each byte to the character of the same number, so binary columns are not run
    // through the Windows-31J decoder.
    if (c.charset == kCharsetOctets)
        return QString::fromLatin1(bytes, length);
    // The byte array only points into the message, so the text has to be decoded before the next
    // row is fetched.
    return Cp932::decode(QByteArray::fromRawData(bytes, length));
}

QDateTime RowCursor::dateTime(int column) const
{
    const Layout &c = layout(column);
    if (c.type != SQL_TIMESTAMP && c.type != SQL_TYPE_DATE)
        wrongKind(column, "日時");
    if (isNull(column))
        return {};
    if (c.type == SQL_TYPE_DATE)
        return DateTimes::make(decodeDate(read<ISC_DATE>(data(c))));
    const auto value = read<ISC_TIMESTAMP>(data(c));
    return DateTimes::make(decodeDate(value.timestamp_date), decodeTime(value.timestamp_time));
}

std::optional<double> RowCursor::number(int column) const
{
    const Layout &c = layout(column);
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (isNull(column))
            return std::nullopt;
        // A NUMERIC of 12.34 with two decimals is stored as the integer 1234 with scale -2.
        // Without a scale the integer is converted directly; a double holds integers exactly only
        // up to 2^53, and integer() avoids that limit.
        return c.scale < 0 ? scaled(whole(c.type, data(c)), c.scale) : double(whole(c.type, data(c)));
    case SQL_FLOAT:
        if (isNull(column))
            return std::nullopt;
        return double(read<float>(data(c)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        if (isNull(column))
            return std::nullopt;
        return read<double>(data(c));
    default:
        wrongKind(column, "数値");
    }
}

std::optional<qint64> RowCursor::integer(int column) const
{
    const Layout &c = layout(column);
    if ((c.type != SQL_SHORT && c.type != SQL_LONG && c.type != SQL_INT64) || c.scale < 0)
        wrongKind(column, "整数");
    if (isNull(column))
        return std::nullopt;
    return whole(c.type, data(c));
}
