#include "host/app/terminal_output.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// Regression: a name holding ESC sequences rewrote the user's terminal (title, colours, a
// cleared screen) and a bidi control showed the line reordered.
TEST(TerminalText, ControlCharactersAreShownEscaped) {
    struct Case {
        const char* name;
        QString text;
        const char* shown;
    };
    const Case cases[] = {
        {"plain text and accents", QStringLiteral("ÁNGELA NÚÑEZ"), "ÁNGELA NÚÑEZ"},
        {"an escape sequence", QStringLiteral("\x1b[2J\x1b]0;pwned\x07"),
         "\\x1B[2J\\x1B]0;pwned\\x07"},
        {"line breaks and tabs", QStringLiteral("A\nB\r\tC"), "A\\x0AB\\x0D\\x09C"},
        {"NUL and DEL", QString(QChar(0)) + QChar(0x7f), "\\x00\\x7F"},
        {"C1 controls", QString(QChar(0x9b)) + QStringLiteral("31m") + QChar(0x85),
         "\\u009B31m\\u0085"},
        {"bidi overrides and isolates",
         QString(QChar(0x202e)) + QStringLiteral("fdp.exe") + QChar(0x2066) + QChar(0x200f),
         "\\u202Efdp.exe\\u2066\\u200F"},
        {"a backslash is kept", QStringLiteral("C:\\nomina"), "C:\\nomina"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminalText(c.text), QString::fromUtf8(c.shown));
    }
}

} // namespace
} // namespace varnel
