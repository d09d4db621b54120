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

std::vector<Token> tokenize(const QString& s, const QString& original) {
    std::vector<Token> out;
    qsizetype i = 0;
    const auto fail = [&](const QString& why) -> void {
        throw Exception(QStringLiteral("Filtro no válido \"%1\": %2").arg(original, why));
    };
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
            qsizetype j = i + 1;
            while (j < s.size() && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            out.push_back({Token::Number, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i + 1;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') ||
                                    s[j] == QLatin1Char('.')))
                ++j;
            out.push_back({Token::Name, s.mid(i, j - i)});
            i = j;
        } else if (QStringLiteral("=<>!").contains(c)) {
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
    out.push_back({Token::End, {}});
    return out;
}

struct Operand {
    enum Kind { FieldRef, Literal } kind = Literal;
    QString name;
    Variant value;
    Variant eval(const FilterExpression::Lookup& lookup) const {
        return kind == FieldRef ? lookup(name) : value;
    }
};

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
        return c >= 0;
    }
};

struct NullTest : FilterExpression {
    Operand operand;
    bool negated = false;
    bool test(const Lookup& lookup) const override {
        return operand.eval(lookup).isEmptyOrNull() != negated;
    }
};

struct Logical : FilterExpression {
    enum Kind { And, Or, Not } kind = And;
    std::shared_ptr<FilterExpression> a, b;
    bool test(const Lookup& lookup) const override {
        switch (kind) {
        case And:
            return a->test(lookup) && b->test(lookup);
        case Or:
            return a->test(lookup) || b->test(lookup);
        case Not:
            return !a->test(lookup);
        }
        return false;
    }
};

class Parser {
public:
    Parser(std::vector<Token> tokens, QString original)
        : m_t(std::move(tokens))
        , m_original(std::move(original)) {}

    std::shared_ptr<FilterExpression> parseAll() {
        auto e = parseOr();
        if (peek().kind != Token::End)
            fail(QStringLiteral("sobra '%1'").arg(peek().text));
        return e;
    }

private:
    const Token& peek() const { return m_t[m_pos]; }
    Token take() { return m_t[m_pos++]; }
    bool keyword(const char* word) {
        if (peek().kind == Token::Name &&
            peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            ++m_pos;
            return true;
        }
        return false;
    }
    [[noreturn]] void fail(const QString& why) const {
        throw Exception(QStringLiteral("Filtro no válido \"%1\": %2").arg(m_original, why));
    }

    std::shared_ptr<FilterExpression> parseOr() {
        auto left = parseAnd();
        while (keyword("OR")) {
            auto node = std::make_shared<Logical>();
            node->kind = Logical::Or;
            node->a = left;
            node->b = parseAnd();
            left = node;
        }
        return left;
    }
    std::shared_ptr<FilterExpression> parseAnd() {
        auto left = parseNot();
        while (keyword("AND")) {
            auto node = std::make_shared<Logical>();
            node->kind = Logical::And;
            node->a = left;
            node->b = parseNot();
            left = node;
        }
        return left;
    }
    std::shared_ptr<FilterExpression> parseNot() {
        if (keyword("NOT")) {
            auto node = std::make_shared<Logical>();
            node->kind = Logical::Not;
            node->a = parseNot();
            return node;
        }
        return parsePrimary();
    }
    std::shared_ptr<FilterExpression> parsePrimary() {
        if (peek().kind == Token::LParen) {
            take();
            auto e = parseOr();
            if (take().kind != Token::RParen)
                fail(QStringLiteral("falta ')'"));
            return e;
        }
        Operand left = parseOperand();
        if (keyword("IS")) {
            auto node = std::make_shared<NullTest>();
            node->operand = left;
            node->negated = keyword("NOT");
            if (!keyword("NULL"))
                fail(QStringLiteral("se esperaba NULL después de IS"));
            return node;
        }
        if (peek().kind != Token::Op)
            fail(QStringLiteral("se esperaba un operador de comparación"));
        auto node = std::make_shared<Comparison>();
        node->left = left;
        node->op = take().text;
        node->right = parseOperand();
        if (node->right.kind == Operand::Literal && node->right.value.isNull()) {
            // "= NULL" reads as the null test people mean by it.
            auto test = std::make_shared<NullTest>();
            test->operand = left;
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
    QString m_original;
};

} // namespace

std::shared_ptr<FilterExpression> FilterExpression::parse(const QString& text) {
    return Parser(tokenize(text, text), text).parseAll();
}

} // namespace varnel
