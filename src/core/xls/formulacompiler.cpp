/*
 * Parses a formula and returns its tokens in one call.
 */
#include "formulacompiler.h"

#include "formulaparser.h"

QByteArray compileFormula(const QString &formula)
{
    FormulaParser parser(formula);
    return parser.compile();
}
