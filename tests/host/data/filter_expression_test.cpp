/*
 * Parses filter texts and evaluates them with a lookup function that supplies field values, so no
 * dataset is needed. The tests cover the limit of 256 nested levels from both sides, chains of
 * 300,000 terms, operator precedence and stopping early.
 */
#include "host/data/filter_expression.h"

#include "host/runtime/exception.h"

#include <gtest/gtest.h>

using namespace varnel;

namespace {

QString repeated(const QString& piece, int times) {
    QString out;
    // Reserves the full size at once, as the callers build texts of millions of characters.
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// N = 1 wrapped in `levels` parentheses.
QString nested(int levels) {
    // For example, nested(2) gives ((N = 1)).
    return repeated(QStringLiteral("("), levels) + QStringLiteral("N = 1") +
           repeated(QStringLiteral(")"), levels);
}

// Answers 1 whatever field is asked for, so N = 1 is true and any other comparison of N for
// equality is false.
const FilterExpression::Lookup nIsOne = [](const QString&) { return Variant(int64_t{1}); };

} // namespace

// Guards the stack overflow on deep nesting: it is refused with a short message, not a crash.
TEST(FilterExpression, DeepNestingIsRefused) {
    struct Case {
        const char* name;
        QString filter;
    };
    // Parentheses and NOT draw on the same limit: 129 repetitions of both make 258 levels, though
    // neither alone exceeds 256. The unclosed text must be refused for its depth, not for the
    // missing parentheses.
    const Case cases[] = {
        {"257 parentheses", nested(257)},
        {"20,000 parentheses", nested(20000)},
        {"257 NOT", repeated(QStringLiteral("NOT "), 257) + QStringLiteral("N = 1")},
        {"100,000 NOT", repeated(QStringLiteral("NOT "), 100000) + QStringLiteral("N = 1")},
        {"parentheses and NOT together", repeated(QStringLiteral("NOT ("), 129) +
                                             QStringLiteral("N = 1") +
                                             repeated(QStringLiteral(")"), 129)},
        {"unclosed 20,000 parentheses", repeated(QStringLiteral("("), 20000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            FilterExpression::parse(c.filter);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("256"))) << e.what();
            // The texts reach 400,000 characters, so a message that repeated its input would be
            // far too long.
            EXPECT_LT(e.message().size(), 300) << "quotes the whole filter";
        }
    }
}

TEST(FilterExpression, NestingUpToTheLimitWorks) {
    EXPECT_TRUE(FilterExpression::parse(nested(256))->test(nIsOne));
    // 255 NOT and one parenthesis make exactly 256 levels. An odd number of NOT turns the true
    // comparison into false; the 256 below are even and leave it true.
    EXPECT_FALSE(
        FilterExpression::parse(repeated(QStringLiteral("NOT "), 255) + QStringLiteral("(N = 1)"))
            ->test(nIsOne));
    EXPECT_TRUE(
        FilterExpression::parse(repeated(QStringLiteral("NOT "), 256) + QStringLiteral("N = 1"))
            ->test(nIsOne));
}

// Guards the stack overflow on long chains in parsing, evaluation and destruction.
TEST(FilterExpression, LongChainsWork) {
    // The term that decides comes last in the chains, so evaluation has to pass through all
    // 300,000 instead of stopping early.
    constexpr int kTerms = 300000;
    const QString orChain =
        repeated(QStringLiteral("N = 2 OR "), kTerms - 1) + QStringLiteral("N = 1");
    EXPECT_TRUE(FilterExpression::parse(orChain)->test(nIsOne));
    EXPECT_FALSE(FilterExpression::parse(repeated(QStringLiteral("N = 2 OR "), kTerms - 1) +
                                         QStringLiteral("N = 3"))
                     ->test(nIsOne));
    const QString andChain = repeated(QStringLiteral("N = 1 AND "), kTerms - 1);
    EXPECT_TRUE(FilterExpression::parse(andChain + QStringLiteral("N = 1"))->test(nIsOne));
    EXPECT_FALSE(FilterExpression::parse(andChain + QStringLiteral("N = 2"))->test(nIsOne));
}

// The first pair shows the precedence: with N = 1, true OR (false AND false) is true, while the
// parenthesised form gives true AND false.
TEST(FilterExpression, PrecedenceAndShortCircuit) {
    struct Case {
        const char* filter;
        bool expected;
    };
    // AND binds tighter than OR; NOT tighter than both.
    const Case cases[] = {
        {"N = 1 OR N = 2 AND N = 3", true},    {"(N = 1 OR N = 2) AND N = 3", false},
        {"NOT N = 2 AND N = 1", true},         {"NOT (N = 1 OR N = 2)", false},
        {"N = 2 OR N = 3 OR NOT N = 2", true}, {"N = 1 AND N = 1 AND (N = 2 OR N = 1)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(FilterExpression::parse(QString::fromLatin1(c.filter))->test(nIsOne), c.expected);
    }
    // A chain stops at its first deciding term.
    int lookups = 0;
    // Each comparison looks up its field once, so the counter tells how many terms were evaluated.
    const FilterExpression::Lookup counting = [&](const QString&) {
        ++lookups;
        return Variant(int64_t{1});
    };
    // The first term is true, which settles an OR; in the AND below the first is false, which
    // settles that one. Either way one lookup is enough.
    FilterExpression::parse(QStringLiteral("N = 1 OR N = 2 OR N = 3"))->test(counting);
    EXPECT_EQ(lookups, 1);
    lookups = 0;
    FilterExpression::parse(QStringLiteral("N = 2 AND N = 1 AND N = 1"))->test(counting);
    EXPECT_EQ(lookups, 1);
}
