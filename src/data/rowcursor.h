#pragma once

#include "fbmessage.h"

#include "fbconnection.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The rows of a statement read one at a time, as they are fetched, instead of all of them
// kept first (FbConnection::query, RecordSet): a text export of a month of every employee
// writes each card once, and holding fifteen thousand rows of QVariants only to read them
// once cost more than the fetch itself. A value is read from the fetched message when it is
// asked for, in the same form query() gives it: texts decoded from Windows-31J, timestamps
// as wall-clock QDateTime (DateTimes), scaled integers as double.
class RowCursor final
{
public:
    // Called for every fetched row; false stops the fetch. The row is valid only during the
    // call, and the call runs no statement of the same connection.
    using Visit = std::function<bool(const RowCursor &row)>;

    // Runs the statement and hands each row to `visit` as it comes. Throws FbError when the
    // database fails; an exception thrown by `visit` ends the fetch and passes on.
    static void forEach(FbConnection &connection, const QString &sql, const FbParams &params,
                        const Visit &visit);

    const QList<FbColumn> &columns() const { return *m_columns; }
    // The column's index by its name (case-insensitive), -1 when the statement has none.
    int columnIndex(const QString &name) const;

    // Each throws ClockLogError for a column that is not there or not of the kind asked for:
    // a row that cannot be read as its reader expects.
    bool isNull(int column) const;
    // CHAR and VARCHAR; empty when null.
    QString text(int column) const;
    // TIMESTAMP and DATE; invalid when null.
    QDateTime dateTime(int column) const;
    // Integers (scaled ones included) and floating point; nothing when null.
    std::optional<double> number(int column) const;
    // Integers without a scale; nothing when null.
    std::optional<qint64> integer(int column) const;

private:
    using Layout = FbMessage::Column;

    RowCursor() = default;
    void describe(Firebird::IMessageMetadata *metadata);
    const Layout &layout(int column) const;
    const unsigned char *data(const Layout &column) const { return m_message + column.offset; }
    [[noreturn]] void wrongKind(int column, const char *wanted) const;

    const QList<FbColumn> *m_columns = nullptr;
    Firebird::IMessageMetadata *m_described = nullptr;
    std::vector<Layout> m_layout;
    const unsigned char *m_message = nullptr;
};
