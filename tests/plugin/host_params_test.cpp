/*
 * Feeds parameter strings to parseHostParams and checks the two globals it works on: gStParHpv is
 * the input and is then overwritten with one chosen entry, while gSlParams receives the split
 * list. Both are shared by the whole process, so the fixture resets the login globals around each
 * test. Each case also seeds gSlParams with an old value, which makes it visible whether the parse
 * replaced the list or left it.
 */
#include "plugin/host_params.h"

#include "host/core/ugnproce.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* input;
    QStringList entries;
    const char* hpv; // gStParHpv after the parse
};

// An entry counts as an AND entry when its first three letters, upper-cased, are AND, so "Andres"
// qualifies and "an" does not. Blanks just inside quotes are trimmed and those between words stay.
const Case cases[] = {
    {"two words then a quoted and-text",
     R"(uno dos "  and x = 'a b'  ")",
     {"uno", "dos", "and x = 'a b'"},
     "and x = 'a b'"},
    {"the last AND entry wins", "AND1 x and2 y", {"AND1", "x", "and2", "y"}, "and2"},
    {"no AND entry", "uno dos tres", {"uno", "dos", "tres"}, ""},
    {"any word starting with the letters", "x Andres", {"x", "Andres"}, "Andres"},
    {"a word shorter than AND", "an nd", {"an", "nd"}, ""},
    {"leading blank gives an empty first entry", " uno dos", {"", "uno", "dos"}, ""},
    {"runs of blanks give no empty entries", "uno    dos\t  tres", {"uno", "dos", "tres"}, ""},
    {"trailing blanks are ignored", "uno dos   ", {"uno", "dos"}, ""},
    {"empty quotes give an empty entry", R"(uno "" dos)", {"uno", "", "dos"}, ""},
    {"unclosed quote gives an empty entry, the rest is read on",
     R"(uno "and dos)",
     {"uno", "", "and", "dos"},
     "and"},
    {"quote right after a word", R"(uno"and x" dos)", {"uno", "and x", "dos"}, "and x"},
    {"quoted text right after a closing quote", R"("a""AND b")", {"a", "AND b"}, "AND b"},
    {"only letters a to z are upper-cased", "ánd ÀND", {"ánd", "ÀND"}, ""},
};

class HostParams : public ::testing::Test {
protected:
    void SetUp() override { Ugnproce::resetLoginGlobals(); }
    void TearDown() override { Ugnproce::resetLoginGlobals(); }
};

TEST_F(HostParams, ParseTable) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ugnproce::gSlParams = {"previous"};
        Ugnproce::gStParHpv = QString::fromUtf8(c.input);
        UCrearProceso::parseHostParams();
        EXPECT_EQ(Ugnproce::gSlParams, c.entries);
        EXPECT_EQ(Ugnproce::gStParHpv, QString::fromUtf8(c.hpv));
    }
}

TEST_F(HostParams, BlankStringLeavesBothGlobals) {
    // With blank input both globals stay as they were. That differs from "uno dos tres", which has
    // no AND entry and leaves gStParHpv empty.
    for (const char* blank : {"", "   ", " \t\r\n "}) {
        SCOPED_TRACE(blank);
        Ugnproce::gSlParams = {"previous"};
        Ugnproce::gStParHpv = QString::fromLatin1(blank);
        UCrearProceso::parseHostParams();
        EXPECT_EQ(Ugnproce::gSlParams, QStringList{"previous"});
        EXPECT_EQ(Ugnproce::gStParHpv, QString::fromLatin1(blank));
    }
}

} // namespace
