#pragma once

#include <QList>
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

// The rows of a query, fully fetched.
struct FbResult
{
    QList<FbColumn> columns;
    QList<QVector<QVariant>> rows;

    int columnIndex(const QString &name) const;
    // Value of the first row, or a null QVariant when there is none.
    QVariant firstValue(const QString &name) const;
};
