#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

// Kinds of values the program reads and writes. Integers come as qint64-compatible ints,
// floating point as double, texts as QString (decoded from Windows-31J), timestamps as
// wall-clock QDateTime (see DateTimes), dates as QDate, times as QTime.
enum class FieldKind { Integer, SmallInt, BigInt, Double, Text, DateTime, Date, Time, Boolean, Blob, Other };

// One column of a statement's result as Firebird describes it.
struct FbColumn
{
    QString name;     // alias as written in the statement (upper case unless quoted)
    QString relation; // table it comes from, empty for expressions
    QString field;    // column name in that table
    FieldKind kind = FieldKind::Other;
    int byteSize = 0; // text columns: bytes in the connection's character set
    int scale = 0;
    bool nullable = true;
};

// A column described by the caller, for a statement run without being prepared first
// (FbConnection::queryRow): its name, its kind and, for a text, its bytes at most.
inline FbColumn fbColumn(const QString &name, FieldKind kind, int byteSize = 0)
{
    FbColumn column;
    column.name = name;
    column.kind = kind;
    column.byteSize = byteSize;
    return column;
}

// A TIMESTAMP to Firebird's full precision of 1/10,000 s. The program's date-times hold
// milliseconds, which is all it writes; a value another tool stored with a finer fraction
// keeps the rest here, so that it can be named exactly again (in the WHERE clause of an
// update that compares every column).
struct FbTimestamp
{
    QDateTime dateTime; // to the millisecond, as the rest of the program sees the value
    int tenthsOfMs = 0; // 0..9: what the value has beyond dateTime
};

// The rows of a query, fully fetched.
struct FbResult
{
    QList<FbColumn> columns;
    QList<QVector<QVariant>> rows;
    // Timestamps that had a finer fraction than their value in rows: (row, column) → the
    // tenths of a millisecond beyond it. Empty for nearly every result.
    QHash<QPair<int, int>, int> finerFractions;

    int columnIndex(const QString &name) const;
    // Value of the first row, or a null QVariant when there is none.
    QVariant firstValue(const QString &name) const;
};

Q_DECLARE_METATYPE(FbTimestamp)
