#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

// Recursive-descent parser behind compileFormula(): builds a small syntax tree from the
// formula text and emits it as BIFF8 tokens, choosing the operand class of each reference
// from where it stands (reference class as a direct argument of SUM or AND, value class
// elsewhere).
class FormulaParser final
{
public:
    explicit FormulaParser(const QString &formula);
    Q_DISABLE_COPY_MOVE(FormulaParser)

    QByteArray compile();

private:
    struct Reference
    {
        int row = 0;
        int column = 0;
        bool rowRelative = true;
        bool columnRelative = true;
    };

    struct Node
    {
        enum class Kind { Number, String, Reference, Area, Unary, Binary, Paren, Function };
        Kind kind = Kind::Number;
        double number = 0;
        QString text;         // string literal
        Reference first;      // reference, or the first corner of an area
        Reference last;       // the other corner of an area
        quint8 operation = 0; // token of a unary or binary operator
        int function = 0;     // index in the function table
        std::vector<std::unique_ptr<Node>> operands;
    };
    using NodePtr = std::unique_ptr<Node>;

    NodePtr parseComparison();
    NodePtr parseAdditive();
    NodePtr parseMultiplicative();
    NodePtr parseUnary();
    NodePtr parsePrimary();
    NodePtr parseFunction(const QString &name, int start);
    NodePtr parseNumber();
    NodePtr parseString();
    std::optional<Reference> tryReference();

    void emitTokens(const Node &node, bool referenceClass, QByteArray &out) const;

    void skipSpaces();
    bool atEnd();
    bool accept(QChar c);
    bool accept(QLatin1String text);
    [[noreturn]] void fail(const QString &reason, int position = -1) const;

    QString m_formula;
    int m_pos = 0;
};
