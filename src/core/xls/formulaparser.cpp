/*
 * Turns the text of a cell formula into token bytes in two passes. The parse methods call each
 * other from the loosest binding level to the tightest, and each returns a finished subtree while
 * moving the shared position m_pos past the text it consumed. emitTokens() then walks the tree and
 * writes operands before their operator, so parentheses are not needed to keep the order. Every
 * syntax or range error leaves through fail() as an exception, so a caller gets the complete token
 * array or nothing.
 */
#include "formulaparser.h"

#include "biffbytes.h"
#include "xlserror.h"

#include <cmath>

namespace {

// BIFF8 token codes used here.
constexpr quint8 PtgAdd = 0x03;
constexpr quint8 PtgSub = 0x04;
constexpr quint8 PtgMul = 0x05;
constexpr quint8 PtgDiv = 0x06;
constexpr quint8 PtgLt = 0x09;
constexpr quint8 PtgLe = 0x0A;
constexpr quint8 PtgEq = 0x0B;
constexpr quint8 PtgGe = 0x0C;
constexpr quint8 PtgGt = 0x0D;
constexpr quint8 PtgNe = 0x0E;
constexpr quint8 PtgUplus = 0x12;
constexpr quint8 PtgUminus = 0x13;
constexpr quint8 PtgParen = 0x15;
constexpr quint8 PtgStr = 0x17;
constexpr quint8 PtgInt = 0x1E;
constexpr quint8 PtgNum = 0x1F;
// Operand and function tokens exist in classes, and the value form is the reference form plus
// 0x20: 0x24 and 0x44 for a cell, 0x25 and 0x45 for an area. Functions are only written in the
// value class.
constexpr quint8 PtgFuncValue = 0x41;
constexpr quint8 PtgRefReference = 0x24;
constexpr quint8 PtgAreaReference = 0x25;
constexpr quint8 PtgFuncVarValue = 0x42;
constexpr quint8 PtgRefValue = 0x44;
constexpr quint8 PtgAreaValue = 0x45;

// Formula data of a cell is limited to this many bytes of tokens.
constexpr int MaxTokenBytes = 1800;

// One supported function. A new row is enough to make the parser accept a function, because the
// lookup, the argument check and the choice of token all read this table. Equal minimum and
// maximum counts select the fixed-arity token in emitTokens().
struct FunctionInfo
{
    const char *name;
    quint16 number; // index in Excel's built-in function table
    int minArguments;
    int maxArguments;
    bool referenceArguments; // a bare reference argument is passed as a reference
};

// Nodes store the index of a row here, not Excel's number, so the order of rows is free within one
// run.
constexpr FunctionInfo Functions[] = {
    {"IF", 1, 2, 3, false},
    {"SUM", 4, 1, 30, true},
    {"AND", 36, 1, 30, true},
    {"ROUND", 27, 2, 2, false},
};

// Packs a zero-based column and the two relative flags into one 16-bit field; a set bit means
// relative, that is, no "$". Column B is 1, so B3 gives 0xC001, B$3 gives 0x4001 and $B$3 gives
// 0x0001. The row's flag travels here too, because the row field uses all its 16 bits for the
// number.
quint16 columnField(int column, bool rowRelative, bool columnRelative)
{
    return quint16(column | (columnRelative ? 0x4000 : 0) | (rowRelative ? 0x8000 : 0));
}

} // namespace

FormulaParser::FormulaParser(const QString &formula) : m_formula(formula) {}

QByteArray FormulaParser::compile()
{
    // Starting again from 0 lets the same object compile more than once.
    m_pos = 0;
    if (atEnd())
        fail(QStringLiteral("数式が空です"));
    // The parser stops at the first text it cannot attach, so "A1 B1" returns a tree for A1 alone.
    // The atEnd() check that follows is what turns such a rest into an error.
    const NodePtr root = parseComparison();
    if (!atEnd())
        fail(QStringLiteral("余分な文字があります"));
    QByteArray tokens;
    // The root is asked for in the value class, since a cell holds a value and not a reference.
    emitTokens(*root, false, tokens);
    if (tokens.size() > MaxTokenBytes)
        fail(QStringLiteral("数式が長すぎます"), 0);
    return tokens;
}

// Loosest level. The loop makes the tree left-associative: A1=B1=C1 becomes (A1=B1)=C1.
FormulaParser::NodePtr FormulaParser::parseComparison()
{
    NodePtr left = parseAdditive();
    for (;;) {
        quint8 op = 0;
        // The two-character operators must be tried first. Otherwise "<>" would match as "<" and
        // the right operand would then fail on ">". Spaces are skipped before an operator but not
        // inside it.
        if (accept(QLatin1String("<>")))
            op = PtgNe;
        else if (accept(QLatin1String("<=")))
            op = PtgLe;
        else if (accept(QLatin1String(">=")))
            op = PtgGe;
        else if (accept(QLatin1Char('=')))
            op = PtgEq;
        else if (accept(QLatin1Char('<')))
            op = PtgLt;
        else if (accept(QLatin1Char('>')))
            op = PtgGt;
        else
            return left;
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Binary;
        node->operation = op;
        // The old left side becomes the first operand, so 10-3-2 groups as (10-3)-2 and gives 5.
        // Building the right side first would give 9.
        node->operands.push_back(std::move(left));
        node->operands.push_back(parseAdditive());
        left = std::move(node);
    }
}

FormulaParser::NodePtr FormulaParser::parseAdditive()
{
    NodePtr left = parseMultiplicative();
    for (;;) {
        quint8 op = 0;
        if (accept(QLatin1Char('+')))
            op = PtgAdd;
        else if (accept(QLatin1Char('-')))
            op = PtgSub;
        else
            return left;
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Binary;
        node->operation = op;
        node->operands.push_back(std::move(left));
        node->operands.push_back(parseMultiplicative());
        left = std::move(node);
    }
}

FormulaParser::NodePtr FormulaParser::parseMultiplicative()
{
    NodePtr left = parseUnary();
    for (;;) {
        quint8 op = 0;
        if (accept(QLatin1Char('*')))
            op = PtgMul;
        else if (accept(QLatin1Char('/')))
            op = PtgDiv;
        else
            return left;
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Binary;
        node->operation = op;
        node->operands.push_back(std::move(left));
        // The right operand is a unary expression, which is why 2*-3 needs no parentheses.
        node->operands.push_back(parseUnary());
        left = std::move(node);
    }
}

FormulaParser::NodePtr FormulaParser::parseUnary()
{
    // As in Excel, a sign binds tighter than * and /: -A1*B1 is (-A1)*B1.
    quint8 op = 0;
    if (accept(QLatin1Char('-')))
        op = PtgUminus;
    else if (accept(QLatin1Char('+')))
        op = PtgUplus;
    else
        return parsePrimary();
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::Unary;
    node->operation = op;
    // Recursing here instead of going to parsePrimary() allows repeated signs: --A1 becomes two
    // nested nodes and emits two minus tokens.
    node->operands.push_back(parseUnary());
    return node;
}

FormulaParser::NodePtr FormulaParser::parsePrimary()
{
    skipSpaces();
    if (m_pos >= m_formula.size())
        fail(QStringLiteral("式が途中で終わっています"));
    const QChar c = m_formula[m_pos];
    if (c == QLatin1Char('(')) {
        ++m_pos;
        auto node = std::make_unique<Node>();
        // Parentheses get a node of their own although the tree already holds the grouping,
        // because the token stream records them so that the formula can be shown as it was typed.
        node->kind = Node::Kind::Paren;
        node->operands.push_back(parseComparison());
        if (!accept(QLatin1Char(')')))
            fail(QStringLiteral("「)」がありません"));
        return node;
    }
    if (c == QLatin1Char('"'))
        return parseString();
    if (c.isDigit() || c == QLatin1Char('.'))
        return parseNumber();
    // References are tried before names, since A1 also has the form of a name. When tryReference()
    // finds none, it has skipped spaces at most, so the name scan below starts at the right
    // character.
    if (const std::optional<Reference> first = tryReference()) {
        auto node = std::make_unique<Node>();
        node->first = *first;
        if (!accept(QLatin1Char(':'))) {
            node->kind = Node::Kind::Reference;
            return node;
        }
        // Taken before the second corner is read, so that the error points just behind the colon.
        const int at = m_pos;
        const std::optional<Reference> last = tryReference();
        if (!last)
            fail(QStringLiteral("範囲の終わりのセル参照がありません"), at);
        node->kind = Node::Kind::Area;
        node->last = *last;
        return node;
    }
    const int start = m_pos;
    while (m_pos < m_formula.size() &&
           (m_formula[m_pos].isLetterOrNumber() || m_formula[m_pos] == QLatin1Char('.')))
        ++m_pos;
    if (m_pos == start)
        fail(QStringLiteral("「%1」は使えません").arg(c));
    const QString name = m_formula.mid(start, m_pos - start);
    skipSpaces();
    if (m_pos < m_formula.size() && m_formula[m_pos] == QLatin1Char('('))
        return parseFunction(name, start);
    fail(QStringLiteral("「%1」は解釈できません").arg(name), start);
}

// Called with m_pos on the opening parenthesis; `start` is where the name begins and is used for
// errors about the function as a whole. An unknown name is rejected before its arguments are
// parsed.
FormulaParser::NodePtr FormulaParser::parseFunction(const QString &name, int start)
{
    int index = -1;
    for (int i = 0; i < int(std::size(Functions)); ++i) {
        if (name.compare(QLatin1String(Functions[i].name), Qt::CaseInsensitive) == 0)
            index = i;
    }
    if (index < 0)
        fail(QStringLiteral("関数 %1 には対応していません").arg(name), start);
    accept(QLatin1Char('('));
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::Function;
    node->function = index;
    // An empty list skips the loop, so SUM() reaches the count check with 0 arguments and fails
    // there. An omitted argument, as in IF(A1,,2), fails earlier, when parsePrimary() meets the
    // comma.
    if (!accept(QLatin1Char(')'))) {
        do {
            node->operands.push_back(parseComparison());
        } while (accept(QLatin1Char(',')));
        if (!accept(QLatin1Char(')')))
            fail(QStringLiteral("関数 %1 の「)」がありません").arg(name));
    }
    const FunctionInfo &info = Functions[index];
    const int count = int(node->operands.size());
    if (count < info.minArguments || count > info.maxArguments)
        fail(QStringLiteral("関数 %1 の引数の数 (%2) が正しくありません").arg(name).arg(count), start);
    return node;
}

// Accepts "12", "1.", ".5" and "1.5E-3", but neither a lone "." nor an exponent without digits.
// Signs in front belong to parseUnary().
FormulaParser::NodePtr FormulaParser::parseNumber()
{
    const int start = m_pos;
    auto digits = [this] {
        const int from = m_pos;
        // isDigit() is also true for digits of other scripts, such as full-width ones, so the
        // range test limits numbers to ASCII.
        while (m_pos < m_formula.size() && m_formula[m_pos].isDigit() && m_formula[m_pos].unicode() < 0x80)
            ++m_pos;
        return m_pos > from;
    };
    bool any = digits();
    if (m_pos < m_formula.size() && m_formula[m_pos] == QLatin1Char('.')) {
        ++m_pos;
        // digits() must stand on the left: with `any` first, "1.5" would short-circuit and leave
        // the 5 unread.
        any = digits() || any;
    }
    if (!any)
        fail(QStringLiteral("数値が正しくありません"), start);
    if (m_pos < m_formula.size() &&
        (m_formula[m_pos] == QLatin1Char('e') || m_formula[m_pos] == QLatin1Char('E'))) {
        ++m_pos;
        if (m_pos < m_formula.size() &&
            (m_formula[m_pos] == QLatin1Char('+') || m_formula[m_pos] == QLatin1Char('-')))
            ++m_pos;
        if (!digits())
            fail(QStringLiteral("数値の指数が正しくありません"), start);
    }
    bool ok = false;
    const double value = m_formula.mid(start, m_pos - start).toDouble(&ok);
    // Catches values beyond the range of a double, such as 1e999.
    if (!ok || !std::isfinite(value))
        fail(QStringLiteral("数値が正しくありません"), start);
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::Number;
    node->number = value;
    return node;
}

// Reads characters directly, not through accept(), so spaces inside the literal are kept. A
// doubled quote stands for one quote: "a""b" yields a"b.
FormulaParser::NodePtr FormulaParser::parseString()
{
    const int start = m_pos;
    ++m_pos; // opening quote
    QString text;
    for (;;) {
        if (m_pos >= m_formula.size())
            fail(QStringLiteral("文字列の「\"」が閉じていません"), start);
        const QChar c = m_formula[m_pos++];
        if (c == QLatin1Char('"')) {
            if (m_pos < m_formula.size() && m_formula[m_pos] == QLatin1Char('"')) {
                text.append(c);
                ++m_pos;
                continue;
            }
            break;
        }
        text.append(c);
    }
    // The limit follows from the token, whose length field is a single byte. It is counted in
    // UTF-16 units after doubled quotes are merged.
    if (text.size() > 255)
        fail(QStringLiteral("文字列が255文字を超えています"), start);
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::String;
    node->text = text;
    return node;
}

// Returns nullopt when the text does not have the form of a cell reference, so the caller can try
// a name, but throws when the form fits and the cell lies outside the sheet. Works on a local
// position and moves m_pos past the reference only on success.
std::optional<FormulaParser::Reference> FormulaParser::tryReference()
{
    skipSpaces();
    const int start = m_pos;
    auto isAsciiLetter = [](QChar c) {
        const char16_t u = c.toUpper().unicode();
        return u >= u'A' && u <= u'Z';
    };
    auto isAsciiDigit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };

    Reference ref;
    int pos = m_pos;
    if (pos < m_formula.size() && m_formula[pos] == QLatin1Char('$')) {
        ref.columnRelative = false;
        ++pos;
    }
    int column = 0;
    int letters = 0;
    // Letters are base-26 digits running from 1 to 26: AA is 1*26+1 = 27 and IV is 9*26+22 = 256,
    // the last column. Reading up to three letters makes longer words such as SUM recognisable as
    // no column.
    while (pos < m_formula.size() && isAsciiLetter(m_formula[pos]) && letters < 3) {
        column = column * 26 + (m_formula[pos].toUpper().unicode() - u'A' + 1);
        ++letters;
        ++pos;
    }
    if (letters == 0 || letters > 2)
        return std::nullopt;
    if (pos < m_formula.size() && m_formula[pos] == QLatin1Char('$')) {
        ref.rowRelative = false;
        ++pos;
    }
    qint64 row = 0;
    int digits = 0;
    // The cap of 8 digits keeps the number small; a ninth digit is caught by the name check below.
    while (pos < m_formula.size() && isAsciiDigit(m_formula[pos]) && digits < 8) {
        row = row * 10 + (m_formula[pos].unicode() - u'0');
        ++digits;
        ++pos;
    }
    if (digits == 0)
        return std::nullopt;
    // A letter, digit or "(" right after means a name, not a cell reference.
    if (pos < m_formula.size() && (m_formula[pos].isLetterOrNumber() || m_formula[pos] == QLatin1Char('(') ||
                                   m_formula[pos] == QLatin1Char('_')))
        return std::nullopt;
    if (column > 256)
        fail(QStringLiteral("列が IV を超えています"), start);
    if (row < 1 || row > 65536)
        fail(QStringLiteral("行番号が 1 から 65536 の範囲にありません"), start);
    // Text counts from 1, the tokens from 0, so IV65536 becomes column 255, row 65535, and both
    // fit their fields.
    ref.column = column - 1;
    ref.row = int(row - 1);
    m_pos = pos;
    return ref;
}

// Appends the node after its operands: A1+B1*2 gives A1, B1, 2, multiply, add. `referenceClass`
// matters only for cells and areas; operands of operators are always emitted in the value class.
void FormulaParser::emitTokens(const Node &node, bool referenceClass, QByteArray &out) const
{
    switch (node.kind) {
    case Node::Kind::Number:
        // Whole numbers up to 65535 take 3 bytes instead of 9. A negative literal never gets here
        // as such: -5 is the integer 5 followed by a minus token.
        if (node.number >= 0 && node.number <= 65535 && std::floor(node.number) == node.number) {
            BiffBytes::appendU8(out, PtgInt);
            BiffBytes::appendU16(out, quint16(node.number));
        } else {
            BiffBytes::appendU8(out, PtgNum);
            BiffBytes::appendF64(out, node.number);
        }
        return;
    case Node::Kind::String: {
        const bool compressed = BiffBytes::fitsCompressed(node.text);
        BiffBytes::appendU8(out, PtgStr);
        BiffBytes::appendU8(out, quint8(node.text.size()));
        BiffBytes::appendU8(out, compressed ? 0x00 : 0x01);
        BiffBytes::appendCharacters(out, node.text, compressed);
        return;
    }
    case Node::Kind::Reference:
        BiffBytes::appendU8(out, referenceClass ? PtgRefReference : PtgRefValue);
        BiffBytes::appendU16(out, quint16(node.first.row));
        BiffBytes::appendU16(
            out, columnField(node.first.column, node.first.rowRelative, node.first.columnRelative));
        return;
    case Node::Kind::Area: {
        // Stored with the top-left corner first, as Excel itself normalises B3:A1 to A1:B3.
        Reference top = node.first;
        Reference bottom = node.last;
        // Rows and columns are ordered separately, as the corners may be given diagonally: B1:A3
        // needs only its columns swapped. Each "$" flag moves with its coordinate, so $B1:A3
        // becomes A1:$B3.
        if (top.row > bottom.row) {
            std::swap(top.row, bottom.row);
            std::swap(top.rowRelative, bottom.rowRelative);
        }
        if (top.column > bottom.column) {
            std::swap(top.column, bottom.column);
            std::swap(top.columnRelative, bottom.columnRelative);
        }
        BiffBytes::appendU8(out, referenceClass ? PtgAreaReference : PtgAreaValue);
        BiffBytes::appendU16(out, quint16(top.row));
        BiffBytes::appendU16(out, quint16(bottom.row));
        BiffBytes::appendU16(out, columnField(top.column, top.rowRelative, top.columnRelative));
        BiffBytes::appendU16(out, columnField(bottom.column, bottom.rowRelative, bottom.columnRelative));
        return;
    }
    case Node::Kind::Unary:
        emitTokens(*node.operands[0], false, out);
        BiffBytes::appendU8(out, node.operation);
        return;
    case Node::Kind::Binary:
        emitTokens(*node.operands[0], false, out);
        emitTokens(*node.operands[1], false, out);
        BiffBytes::appendU8(out, node.operation);
        return;
    case Node::Kind::Paren:
        emitTokens(*node.operands[0], referenceClass, out);
        BiffBytes::appendU8(out, PtgParen);
        return;
    case Node::Kind::Function: {
        const FunctionInfo &info = Functions[node.function];
        for (const NodePtr &argument : node.operands) {
            // Only a cell or area standing directly as the argument counts. In SUM(A1:A3) the area
            // is a reference, while in SUM(A1+1) the cell is a value, being an operand of the
            // plus.
            const bool bare = argument->kind == Node::Kind::Reference || argument->kind == Node::Kind::Area;
            emitTokens(*argument, info.referenceArguments && bare, out);
        }
        // A function of fixed arity is written as tFunc, without the argument count, as
        // Excel itself writes it; readers reject a tFuncVar for some of them.
        if (info.minArguments == info.maxArguments) {
            BiffBytes::appendU8(out, PtgFuncValue);
            BiffBytes::appendU16(out, info.number);
            return;
        }
        BiffBytes::appendU8(out, PtgFuncVarValue);
        // The count precedes the function number and cannot overflow its byte, as parseFunction()
        // has checked it against the table.
        BiffBytes::appendU8(out, quint8(node.operands.size()));
        BiffBytes::appendU16(out, info.number);
        return;
    }
    }
}

void FormulaParser::skipSpaces()
{
    while (m_pos < m_formula.size() && m_formula[m_pos].isSpace())
        ++m_pos;
}

bool FormulaParser::atEnd()
{
    skipSpaces();
    return m_pos >= m_formula.size();
}

// Consumes the character only on a match. Skipped spaces stay skipped on a mismatch, so a chain of
// attempts can go on from the same token.
bool FormulaParser::accept(QChar c)
{
    skipSpaces();
    if (m_pos < m_formula.size() && m_formula[m_pos] == c) {
        ++m_pos;
        return true;
    }
    return false;
}

bool FormulaParser::accept(QLatin1String text)
{
    skipSpaces();
    if (QStringView(m_formula).mid(m_pos).startsWith(text)) {
        m_pos += int(text.size());
        return true;
    }
    return false;
}

void FormulaParser::fail(const QString &reason, int position) const
{
    // A negative position means the current one. Positions count from 0 inside the parser and from
    // 1 in the message.
    const int at = position < 0 ? m_pos : position;
    throw XlsError(
        QStringLiteral("数式「%1」を解釈できません (%2文字目): %3。").arg(m_formula).arg(at + 1).arg(reason));
}
