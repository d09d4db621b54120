/*
 * Checks trimming and case conversion of strings, mostly through tables of input and expected text
 * that share the TextCase row type. Two families of upper-casing are set against each other:
 * upperCase changes a to z alone, while ansiUpperCase maps accented letters too. The functions are
 * called with the text alone, so the tests depend on no settings and no order.
 */
#include "host/runtime/text.h"

#include <gtest/gtest.h>

using namespace varnel;

struct TextCase {
    QString input;
    QString expected;
};

// The quotes make leading and trailing blanks visible in failure output.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << '"' << c.input.toStdString() << "\" -> \"" << c.expected.toStdString() << '"';
}

class Trim : public ::testing::TestWithParam<TextCase> {};
TEST_P(Trim, BothEnds) {
    EXPECT_EQ(trim(GetParam().input), GetParam().expected);
}
// Control characters count as blanks at the ends, so codes 0, 1 and 31 go, but a blank or tab
// between letters stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, Trim,
    ::testing::Values(TextCase{"", ""}, TextCase{"   ", ""}, TextCase{"abc", "abc"},
                      TextCase{"  abc  ", "abc"}, TextCase{"\t\r\nabc\n", "abc"},
                      TextCase{QString(QChar(0)) + "a b" + QChar(1) + QChar(31), "a b"},
                      TextCase{" a \t b ", "a \t b"},
                      // code 32 or less only: a no-break space and accented letters stay
                      TextCase{QString(QChar(0xA0)) + "Peña" + QChar(0xA0),
                               QString(QChar(0xA0)) + "Peña" + QChar(0xA0)},
                      TextCase{" José ", "José"}));

// Each function leaves the blanks of the other end alone, and a text of blanks becomes empty from
// either side.
TEST(TrimOneEnd, LeftAndRight) {
    EXPECT_EQ(trimLeft(" \tab \n"), QStringLiteral("ab \n"));
    EXPECT_EQ(trimRight(" \tab \n"), QStringLiteral(" \tab"));
    EXPECT_EQ(trimLeft("   "), QString());
    EXPECT_EQ(trimRight("   "), QString());
}

class UpperCase : public ::testing::TestWithParam<TextCase> {};
TEST_P(UpperCase, OnlyAToZ) {
    EXPECT_EQ(upperCase(GetParam().input), GetParam().expected);
}
// The brace comes right after z in the code table and must not shift, and ñ and ú stay small in
// the middle of a changed word.
INSTANTIATE_TEST_SUITE_P(Cases, UpperCase,
                         ::testing::Values(TextCase{"", ""}, TextCase{"abc xyz", "ABC XYZ"},
                                           TextCase{"Peña Núñez", "PEñA NúñEZ"},
                                           TextCase{"çàéíóü ß", "çàéíóü ß"},
                                           TextCase{"a\tb\n1_z{", "A\tB\n1_Z{"},
                                           TextCase{"ABC", "ABC"}));

class AnsiUpperCase : public ::testing::TestWithParam<TextCase> {};
TEST_P(AnsiUpperCase, EveryLetter) {
    EXPECT_EQ(ansiUpperCase(GetParam().input), GetParam().expected);
}
// The last case lies outside the 16-bit range and takes two QChars, so it passes only if the
// mapping works on whole code points and not on single QChars.
INSTANTIATE_TEST_SUITE_P(Cases, AnsiUpperCase,
                         ::testing::Values(TextCase{"", ""}, TextCase{"abc", "ABC"},
                                           TextCase{"Peña Núñez", "PEÑA NÚÑEZ"},
                                           TextCase{"çàéíóü", "ÇÀÉÍÓÜ"},
                                           TextCase{"a\tb\n1", "A\tB\n1"},
                                           // simple mapping: the length stays the same
                                           TextCase{"straße", "STRAßE"},
                                           TextCase{QString::fromUcs4(U"\U00010428"),
                                                    QString::fromUcs4(U"\U00010400")}));

// Digits, blanks and tabs pass through unchanged.
TEST(AnsiLowerCase, EveryLetter) {
    EXPECT_EQ(ansiLowerCase("PEÑA NÚÑEZ 12"), QStringLiteral("peña núñez 12"));
    EXPECT_EQ(ansiLowerCase("ÇÀÉ\tX"), QStringLiteral("çàé\tx"));
}
