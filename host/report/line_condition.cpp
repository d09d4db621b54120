/*
 * Parses the text of a highlight condition into a tree once and evaluates that tree for a row
 * number on request. The parser descends from comparisons through sums and products to atoms, so
 * an operator binds tighter the deeper the method that reads it. Evaluation runs from the leaves
 * up and passes an empty value upwards when a divisor is zero. The tree is constant and held by
 * shared pointers, so copies of a condition share it.
 */
#include "host/report/line_condition.h"

#include "host/runtime/exception.h"

#include <optional>

namespace varnel::report {

// Number uses only `number`, and Line uses neither it nor the children; every other operator needs
// both children set, because evaluate() dereferences them unchecked.
struct LineCondition::Node {
    enum class Op { Number, Line, Add, Sub, Mul, Div, Mod, Eq, Ne, Lt, Gt, Le, Ge };
    Op op = Op::Number;
    long long number = 0;
    std::shared_ptr<const Node> left, right;
};

namespace {

using Node = LineCondition::Node;
using NodePtr = std::shared_ptr<const Node>;

// Keeps only a reference to the text, so the string must outlive the parser. `m_pos` is the next
// unread character, and failures report it counted from 1.
class Parser {
public:
    explicit Parser(const QString& text)
        : m_text(text) {}

    NodePtr parseAll() {
        NodePtr root = comparison();
        skipBlanks();
        if (m_pos < m_text.size())
            fail(QStringLiteral("sobra texto"));
        return root;
    }

private:
    NodePtr comparison() {
        NodePtr left = sum();
        skipBlanks();
        // Longer symbols come before their own beginnings: were "<" tried first, "1<=5" would lose
        // its "<" and then fail at "=". One level takes one comparison, so "1<2<3" is refused as
        // leftover text while "(1<2)<3" is accepted.
        static const std::pair<const char*, Node::Op> ops[] = {
            {"<>", Node::Op::Ne}, {"<=", Node::Op::Le}, {">=", Node::Op::Ge},
            {"=", Node::Op::Eq},  {"<", Node::Op::Lt},  {">", Node::Op::Gt},
        };
        for (const auto& [symbol, op] : ops) {
            if (accept(QLatin1String(symbol)))
                return binary(op, left, sum());
        }
        return left;
    }

    NodePtr sum() {
        NodePtr left = product();
        // Folding into `left` groups from the left: "10-3-2" becomes (10-3)-2, which is 5, not
        // 10-(3-2).
        for (;;) {
            skipBlanks();
            if (accept(QLatin1String("+")))
                left = binary(Node::Op::Add, left, product());
            else if (accept(QLatin1String("-")))
                left = binary(Node::Op::Sub, left, product());
            else
                return left;
        }
    }

    NodePtr product() {
        NodePtr left = atom();
        for (;;) {
            skipBlanks();
            if (accept(QLatin1String("*")))
                left = binary(Node::Op::Mul, left, atom());
            else if (acceptWord(QLatin1String("DIV")))
                left = binary(Node::Op::Div, left, atom());
            else if (acceptWord(QLatin1String("MOD")))
                left = binary(Node::Op::Mod, left, atom());
            else
                return left;
        }
    }

    NodePtr atom() {
        skipBlanks();
        if (accept(QLatin1String("("))) {
            NodePtr inner = comparison();
            skipBlanks();
            if (!accept(QLatin1String(")")))
                fail(QStringLiteral("falta \")\""));
            return inner;
        }
        if (accept(QLatin1String("<LINE#>")) || accept(QLatin1String("<LINE>"))) {
            auto node = std::make_shared<Node>();
            node->op = Node::Op::Line;
            return node;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos].isDigit())
            ++m_pos;
        // Nine digits at most keep a literal far inside the range of long long. There is no sign
        // here, so a negative number has to be written as a subtraction, such as "0-1".
        if (m_pos == start || m_pos - start > 9)
            fail(QStringLiteral("se esperaba un número, <LINE> o \"(\""));
        auto node = std::make_shared<Node>();
        node->number = m_text.mid(start, m_pos - start).toLongLong();
        return node;
    }

    static NodePtr binary(Node::Op op, NodePtr left, NodePtr right) {
        auto node = std::make_shared<Node>();
        node->op = op;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    bool accept(QLatin1String symbol) {
        if (m_text.mid(m_pos).startsWith(symbol, Qt::CaseInsensitive)) {
            m_pos += symbol.size();
            return true;
        }
        return false;
    }

    bool acceptWord(QLatin1String word) {
        const qsizetype end = m_pos + word.size();
        if (!m_text.mid(m_pos).startsWith(word, Qt::CaseInsensitive))
            return false;
        // The word must end here: "7 MOD2" is refused, while "7MOD 2" passes because nothing is
        // asked of the character before it.
        if (end < m_text.size() && m_text[end].isLetterOrNumber())
            return false;
        m_pos = end;
        return true;
    }

    void skipBlanks() {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    [[noreturn]] void fail(const QString& why) const {
        throw Exception(QStringLiteral("Condición de resaltado \"%1\" no válida en la posición "
                                       "%2: %3")
                            .arg(m_text)
                            .arg(m_pos + 1)
                            .arg(why));
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

// Both sides are evaluated before the operator is looked at, so a zero divisor anywhere empties
// the whole result: "1 DIV 0 = 0" gives no value rather than true or false.
std::optional<long long> evaluate(const Node& node, int line) {
    if (node.op == Node::Op::Number)
        return node.number;
    if (node.op == Node::Op::Line)
        return line;
    const auto a = evaluate(*node.left, line);
    const auto b = evaluate(*node.right, line);
    if (!a || !b)
        return std::nullopt;
    switch (node.op) {
    case Node::Op::Add:
        return *a + *b;
    case Node::Op::Sub:
        return *a - *b;
    case Node::Op::Mul:
        return *a * *b;
    case Node::Op::Div:
        return *b == 0 ? std::nullopt : std::optional<long long>(*a / *b);
    case Node::Op::Mod:
        return *b == 0 ? std::nullopt : std::optional<long long>(*a % *b);
    // Comparisons yield 1 or 0 as numbers, so one in parentheses can go on into arithmetic:
    // "(1<2)+1" is 2.
    case Node::Op::Eq:
        return *a == *b;
    case Node::Op::Ne:
        return *a != *b;
    case Node::Op::Lt:
        return *a < *b;
    case Node::Op::Gt:
        return *a > *b;
    case Node::Op::Le:
        return *a <= *b;
    case Node::Op::Ge:
        return *a >= *b;
    default:
        return std::nullopt;
    }
}

} // namespace

LineCondition::LineCondition() = default;

// Empty or blank text throws too, since an atom is required.
LineCondition LineCondition::parse(const QString& text) {
    LineCondition condition;
    condition.m_text = text;
    condition.m_root = Parser(text).parseAll();
    return condition;
}

bool LineCondition::holds(int line) const {
    if (!m_root)
        return false;
    // For "(<LINE> MOD 2)<>0", row 3 gives 1<>0, which is 1 and holds; row 4 gives 0<>0, which is
    // 0 and does not.
    const auto value = evaluate(*m_root, line);
    return value && *value != 0;
}

} // namespace varnel::report
