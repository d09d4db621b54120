/*
 * Checks the BSTR functions for their memory layout, for lengths counted in characters and in
 * bytes, and for null, empty and oversized input.
 */
#include "host/runtime/bstr.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Bstr, AllocStringCopiesUpToTheZero) {
    BSTR s = SysAllocString(u"Hola");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 4u);
    EXPECT_EQ(SysStringByteLen(s), 8u);
    EXPECT_EQ(std::memcmp(s, u"Hola", 5 * sizeof(char16_t)), 0); // zero-terminated
    // memcpy reads the prefix without relying on alignment or type. Four characters of two bytes
    // give 8; the terminator is not counted.
    uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
    EXPECT_EQ(prefix, 8u); // the 32-bit byte length sits right before the characters
    SysFreeString(s);
}

TEST(Bstr, AllocStringLenKeepsEmbeddedZeros) {
    const char16_t text[] = {u'a', 0, u'b', u'c'};
    BSTR s = SysAllocStringLen(text, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[0], u'a');
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], u'b');
    EXPECT_EQ(s[3], 0); // terminator added, 'c' not copied
    SysFreeString(s);
}

TEST(Bstr, AllocStringLenWithoutTextGivesZeros) {
    BSTR s = SysAllocStringLen(nullptr, 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 5u);
    // Index 5 is the terminator, so the loop runs one past the length.
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(s[i], 0);
    SysFreeString(s);
}

TEST(Bstr, EmptyAndNull) {
    BSTR empty = SysAllocString(u"");
    // An empty string is a real allocation that must be freed, unlike null, though both have
    // length 0.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], 0);
    SysFreeString(empty);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr); // no effect
}

TEST(Bstr, NonAsciiCharacters) {
    BSTR s = SysAllocString(u"Peña €");
    EXPECT_EQ(SysStringLen(s), 6u);
    EXPECT_EQ(s[2], u'ñ');
    EXPECT_EQ(s[5], u'€');
    SysFreeString(s);
}

TEST(Bstr, RefusesAnImpossibleLength) {
    // Two bytes for each character make 8589934590 bytes, more than the 32-bit prefix can hold.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}
