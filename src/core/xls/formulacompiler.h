#pragma once

#include <QByteArray>
#include <QString>

// Compiles a cell formula in A1 notation, without the leading "=", to BIFF8 formula tokens
// (reverse Polish notation) for a FORMULA record.
//
// Covered: numbers, strings ("" included), cell references with or without "$", ranges,
// + - * / (binary and unary minus and plus), = <> < > <= >=, parentheses and the functions
// IF, AND and SUM. Anything else raises XlsError naming the position, so that a formula the
// compiler does not know never reaches a file half understood.
QByteArray compileFormula(const QString &formula);
