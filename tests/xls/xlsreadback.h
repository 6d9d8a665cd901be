#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// What tests/xls/xlsreadback.py (xlrd and a record walk of its own) reads from an .xls file.
// The reading happens in a separate Python process, so the writer's own parsing code is
// never used to judge its output.
class XlsReadBack final
{
public:
    // The Python interpreter that has xlrd, or an empty string when there is none.
    static QString python();

    // Runs the reader; on failure isValid() is false and error() says why.
    static XlsReadBack read(const QString &path);

    bool isValid() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    const QJsonObject &json() const { return m_json; }

    // Cell of a sheet by 0-based row and column; an empty object when xlrd has none there.
    QJsonObject cell(int sheet, int row, int column) const;
    // xlrd's text of the formula in a cell, or an empty string.
    QString formula(int sheet, int row, int column) const;
    QString formulaTokens(int sheet, int row, int column) const;
    QJsonArray cells(int sheet) const;
    // Record-level problems found (sheet positions, INDEX, DBCELL, EXTSST).
    QStringList problems() const;

private:
    QJsonObject m_json;
    QString m_error;
};
