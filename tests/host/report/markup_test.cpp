/*
 * Checks the two small text readers behind the report's elements: parseMarkup, which cuts a text
 * into styled runs, and LineCondition, which parses a condition once and then answers for any row
 * number. Both are driven by tables of cases, with results written as short strings so that a
 * failure shows the whole difference.
 */
#include "host/report/line_condition.h"
#include "host/report/markup.h"

#include "host/runtime/exception.h"

#include <gtest/gtest.h>

namespace varnel::report {
namespace {

// Writes each run as its style letters, always in the order b, i, u, then a colon and its text.
// "<b>a<i>b</i></b>" becomes "[b:a][bi:b]".
std::string describe(const std::vector<MarkupRun>& runs) {
    std::string out;
    for (const MarkupRun& r : runs) {
        out += "[";
        out += r.bold ? "b" : "";
        out += r.italic ? "i" : "";
        out += r.underline ? "u" : "";
        out += ":" + r.text.toStdString() + "]";
    }
    return out;
}

TEST(Markup, OnlyFormattingTagsAreTags) {
    struct Case {
        const char* name;
        const char* text;
        const char* runs;
    };
    // Anything not recognised as a tag stays in the text unchanged. A recognised tag ends the run
    // even if the style stays the same, so "a</b>b" gives two plain runs.
    const Case cases[] = {
        {"plain", "sin marcas", "[:sin marcas]"},
        {"log entry", "<b>71234567:</b>  El Empleado no se encuentra activo",
         "[b:71234567:][:  El Empleado no se encuentra activo]"},
        {"letter case", "<B>x</B><I>y</I><U>z</U>", "[b:x][i:y][u:z]"},
        {"nested", "<b>a<i>b</i></b>", "[b:a][bi:b]"},
        {"stray less-than", "valor < 5 y 3 <> 4", "[:valor < 5 y 3 <> 4]"},
        {"database message", "ORA-01400: <no se puede insertar NULL> <br> &amp; <script>",
         "[:ORA-01400: <no se puede insertar NULL> <br> &amp; <script>]"},
        {"unclosed tag at end", "texto <b", "[:texto <b]"},
        {"closing without opening", "a</b>b", "[:a][:b]"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(parseMarkup(QString::fromUtf8(c.text))), c.runs);
    }
}

TEST(LineCondition, EvaluatesOverTheRowNumber) {
    struct Case {
        const char* condition;
        const char* holdsFor; // rows 1..6
    };
    // "(<LINE> - 1) DIV 2 = 1" holds for rows 3 and 4, where 2 DIV 2 and 3 DIV 2 are both 1.
    // "<LINE> * 0" has no comparison, and its value of zero counts as false.
    const Case cases[] = {
        {"(<LINE> MOD 2)<>0", "101010"},
        {"(<LINE#> mod 2) = 0", "010101"},
        {"<LINE> > 4", "000011"},
        {"<LINE> <= 2", "110000"},
        {"(<LINE> - 1) DIV 2 = 1", "001100"},
        {"<LINE> * 0", "000000"},
        {"<LINE> MOD 0 = 0", "000000"}, // dividing by zero holds for no row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        const LineCondition condition = LineCondition::parse(QString::fromUtf8(c.condition));
        std::string got;
        for (int line = 1; line <= 6; ++line)
            got += condition.holds(line) ? '1' : '0';
        EXPECT_EQ(got, c.holdsFor);
    }
}

TEST(LineCondition, RefusesMalformedText) {
    // Covers an open bracket, a missing operand, an unknown name, text left over after a full
    // condition, and a word that merely begins like MOD.
    for (const char* text : {"(<LINE> MOD 2", "<LINE> MOD", "<ROW> = 1", "1 = 1 2", "", "MODULO"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(LineCondition::parse(QString::fromUtf8(text)), Exception);
    }
}

} // namespace
} // namespace varnel::report
