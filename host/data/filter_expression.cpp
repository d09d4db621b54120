/*
 * Turns a filter text into a tree of nodes that can be tested against one row after another.
 * tokenize() cuts the whole text into tokens, then Parser descends through OR, AND, NOT and single
 * comparisons, so OR binds loosest. The tree holds field names, not values: each test() asks the
 * caller's lookup for the values of the row at hand. A malformed text throws an Exception that
 * quotes the filter, and no tree is returned.
 */
#include "filter_expression.h"

#include "host/runtime/exception.h"
#include "host/runtime/text.h"

#include <vector>

namespace varnel {

namespace {

struct Token {
    enum Kind { Name, Number, Text, Op, LParen, RParen, End } kind = End;
    QString text;
};

// Deeper nesting is refused: parsing and evaluation recurse once per level.
constexpr int kMaxDepth = 256;

// A long filter is quoted by its start only, so the message stays readable.
[[noreturn]] void fail(const QString& filter, const QString& why) {
    constexpr qsizetype kQuoted = 80;
    const QString quoted =
        filter.size() > kQuoted ? filter.left(kQuoted) + QStringLiteral("...") : filter;
    // The two-argument arg() fills both places in one pass, so a "%2" inside the quoted filter is
    // not replaced.
    throw Exception(QStringLiteral("Filtro no válido \"%1\": %2").arg(quoted, why));
}

// Each turn of the loop consumes at least one character or throws, so the scan ends.
std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    qsizetype i = 0;
    const auto fail = [&](const QString& why) { varnel::fail(s, why); };
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(')) {
            out.push_back({Token::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == QLatin1Char(')')) {
            out.push_back({Token::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == QLatin1Char('\'')) {
            QString text;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote and does not end the text: 'O''Hara'
                    // becomes O'Hara.
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                text += s[i++];
            }
            if (!closed)
                fail(QStringLiteral("falta cerrar una comilla"));
            out.push_back({Token::Text, text});
        } else if (c.isDigit() ||
                   (c == QLatin1Char('-') && i + 1 < s.size() && s[i + 1].isDigit()) ||
                   (c == QLatin1Char('.') && i + 1 < s.size() && s[i + 1].isDigit())) {
            // A leading minus belongs to the number, as there is no arithmetic. Digits and dots
            // are gathered unchecked: 1.2.3 is one token here and is refused when parseOperand()
            // converts it.
            qsizetype j = i + 1;
            while (j < s.size() && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            out.push_back({Token::Number, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            // Dots are part of a name, so t.code is a single field name for the lookup.
            qsizetype j = i + 1;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') ||
                                    s[j] == QLatin1Char('.')))
                ++j;
            out.push_back({Token::Name, s.mid(i, j - i)});
            i = j;
        } else if (QStringLiteral("=<>!").contains(c)) {
            // Takes at most two characters; the list below then refuses pairs such as "=>" or "=="
            // and a lone "!".
            qsizetype j = i + 1;
            if (j < s.size() && QStringLiteral("=>").contains(s[j]))
                ++j;
            const QString op = s.mid(i, j - i);
            static const QStringList ops = {"=", "<>", "!=", "<", "<=", ">", ">="};
            if (!ops.contains(op))
                fail(QStringLiteral("operador '%1' desconocido").arg(op));
            out.push_back({Token::Op, op});
            i = j;
        } else {
            fail(QStringLiteral("carácter '%1' inesperado").arg(c));
        }
    }
    // The closing End token lets the parser peek without a bounds check.
    out.push_back({Token::End, {}});
    return out;
}

// One side of a comparison. A field is looked up at each evaluation, a literal keeps the value it
// was parsed with.
struct Operand {
    enum Kind { FieldRef, Literal } kind = Literal;
    QString name;
    Variant value;
    Variant eval(const FilterExpression::Lookup& lookup) const {
        return kind == FieldRef ? lookup(name) : value;
    }
};

// Two texts compare without their trailing blanks, so a blank-padded fixed-width value equals the
// short literal. Letter case counts.
int compareValues(const Variant& a, const Variant& b) {
    if (a.isString() && b.isString())
        return QString::compare(trimRight(a.toString()), trimRight(b.toString()));
    return Variant::compare(a, b);
}

struct Comparison : FilterExpression {
    Operand left, right;
    QString op;
    bool test(const Lookup& lookup) const override {
        const Variant a = left.eval(lookup);
        const Variant b = right.eval(lookup);
        // A missing value fails every operator, "<>" included. The answer is a plain false, not
        // SQL's unknown, so NOT (a = 5) is true for a row where a is null.
        if (a.isEmptyOrNull() || b.isEmptyOrNull())
            return false;
        const int c = compareValues(a, b);
        if (op == QLatin1String("="))
            return c == 0;
        if (op == QLatin1String("<>") || op == QLatin1String("!="))
            return c != 0;
        if (op == QLatin1String("<"))
            return c < 0;
        if (op == QLatin1String("<="))
            return c <= 0;
        if (op == QLatin1String(">"))
            return c > 0;
        // Only ">=" is left, since tokenize() lets no other operator through.
        return c >= 0;
    }
};

struct NullTest : FilterExpression {
    Operand operand;
    bool negated = false;
    bool test(const Lookup& lookup) const override {
        // The inequality flips the answer when negated: for a null value, IS NOT NULL gives true
        // != true, which is false.
        return operand.eval(lookup).isEmptyOrNull() != negated;
    }
};

using Node = std::unique_ptr<FilterExpression>;

// A chain "a OR b OR c ..." is one node over its terms, so a long chain is walked in a loop
// and freed without recursion.
struct Chain : FilterExpression {
    // Also the value that settles the chain: the first true term decides an OR, the first false
    // term an AND. Later terms are then not evaluated.
    bool isOr = false;
    std::vector<Node> terms;
    bool test(const Lookup& lookup) const override {
        for (const Node& t : terms)
            if (t->test(lookup) == isOr)
                return isOr;
        return !isOr;
    }
};

struct Negation : FilterExpression {
    Node operand;
    bool test(const Lookup& lookup) const override { return !operand->test(lookup); }
};

// Recursive descent over the tokens, with one method per binding strength. Each method leaves
// m_pos on the first token it did not use.
class Parser {
public:
    Parser(std::vector<Token> tokens, const QString& original)
        : m_t(std::move(tokens))
        , m_original(original) {}

    Node parseAll() {
        Node e = parseOr();
        // A complete condition must use up the text: "a = 1 )" stops here at the leftover
        // parenthesis.
        if (peek().kind != Token::End)
            fail(QStringLiteral("sobra '%1'").arg(peek().text));
        return e;
    }

private:
    const Token& peek() const { return m_t[m_pos]; }
    // Steps past End as well, after which peek() would have no token; the callers that can take
    // End throw at once.
    Token take() { return m_t[m_pos++]; }
    bool atKeyword(const char* word) const {
        // Only bare names count as keywords, so the quoted text 'and' stays a value.
        return peek().kind == Token::Name &&
               peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool keyword(const char* word) {
        if (!atKeyword(word))
            return false;
        ++m_pos;
        return true;
    }
    [[noreturn]] void fail(const QString& why) const { varnel::fail(m_original, why); }

    // Counts one level of nesting (a parenthesis or a NOT) for as long as it lives.
    class Level {
    public:
        explicit Level(Parser& p)
            : m_p(p) {
            // Parentheses and NOT share the count: NOT (a = 1) uses two levels. Level 256 is
            // accepted, level 257 throws.
            if (++m_p.m_depth > kMaxDepth)
                m_p.fail(
                    QStringLiteral("anida más de %1 niveles de paréntesis o NOT").arg(kMaxDepth));
        }
        ~Level() { --m_p.m_depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        Parser& m_p;
    };

    // The terms of an OR are AND chains, and the terms of an AND come from parseNot(). So a = 1 OR
    // b = 2 AND c = 3 becomes an OR of a = 1 and the chain b = 2 AND c = 3. A single term is
    // returned as it is, without a Chain around it.
    Node parseChain(bool isOr) {
        const char* word = isOr ? "OR" : "AND";
        const auto term = [&] { return isOr ? parseChain(false) : parseNot(); };
        Node first = term();
        if (!atKeyword(word))
            return first;
        auto chain = std::make_unique<Chain>();
        chain->isOr = isOr;
        chain->terms.push_back(std::move(first));
        while (keyword(word))
            chain->terms.push_back(term());
        return chain;
    }
    Node parseOr() { return parseChain(true); }
    // NOT covers only the next primary: NOT a = 1 AND b = 2 negates the first comparison alone.
    Node parseNot() {
        if (keyword("NOT")) {
            const Level level(*this);
            auto node = std::make_unique<Negation>();
            node->operand = parseNot();
            return node;
        }
        return parsePrimary();
    }
    Node parsePrimary() {
        if (peek().kind == Token::LParen) {
            const Level level(*this);
            take();
            Node e = parseOr();
            if (take().kind != Token::RParen)
                fail(QStringLiteral("falta ')'"));
            return e;
        }
        Operand left = parseOperand();
        if (keyword("IS")) {
            auto node = std::make_unique<NullTest>();
            node->operand = left;
            // keyword() moves on only when the word is there, so this both reads the optional NOT
            // and records it.
            node->negated = keyword("NOT");
            if (!keyword("NULL"))
                fail(QStringLiteral("se esperaba NULL después de IS"));
            return node;
        }
        if (peek().kind != Token::Op)
            fail(QStringLiteral("se esperaba un operador de comparación"));
        auto node = std::make_unique<Comparison>();
        node->left = left;
        node->op = take().text;
        node->right = parseOperand();
        if (node->right.kind == Operand::Literal && node->right.value.isNull()) {
            // "= NULL" reads as the null test people mean by it.
            auto test = std::make_unique<NullTest>();
            test->operand = left;
            // "a = NULL" thus tests for null, "a <> NULL" for not null.
            test->negated = node->op != QLatin1String("=");
            return test;
        }
        return node;
    }
    Operand parseOperand() {
        const Token t = take();
        Operand o;
        switch (t.kind) {
        case Token::Name:
            if (t.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                o.value = Variant::null();
            } else {
                o.kind = Operand::FieldRef;
                o.name = t.text;
            }
            return o;
        case Token::Number: {
            bool ok = false;
            // A dot selects a double, otherwise a 64-bit integer. An integer beyond that range,
            // such as 9223372036854775808, clears ok and is refused rather than cut short.
            if (t.text.contains(QLatin1Char('.'))) {
                o.value = Variant(t.text.toDouble(&ok));
            } else {
                o.value = Variant(static_cast<int64_t>(t.text.toLongLong(&ok)));
            }
            if (!ok)
                fail(QStringLiteral("'%1' no es un número").arg(t.text));
            return o;
        }
        case Token::Text:
            o.value = Variant(t.text);
            return o;
        default:
            fail(QStringLiteral("se esperaba un campo o un valor"));
        }
    }

    std::vector<Token> m_t;
    size_t m_pos = 0;
    // A reference, so the filter text must outlive the parser; in parse() the parser is a
    // temporary that ends before the text does.
    const QString& m_original;
    int m_depth = 0;
};

} // namespace

// A blank text is refused too: its only token is End, where an operand is required. An unknown
// character or open quote is reported before any grammar error, as the whole text is tokenized
// first.
std::shared_ptr<FilterExpression> FilterExpression::parse(const QString& text) {
    return Parser(tokenize(text), text).parseAll();
}

} // namespace varnel
