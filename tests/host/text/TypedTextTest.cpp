#include <gtest/gtest.h>

#include "host/text/TypedText.h"
#include "pc/Cp437.h"
#include "tests/support/CaseTable.h"

// Every character of the code page that the program can take as a key is
// typed as itself; the glyphs below 0x20 and at 0x7F are not, for the program
// would read them as control keys.
TEST(TypedText, EveryTypableCharacterOfTheCodePageIsTypedAsItself) {
    for (int c = 0; c < 256; ++c) {
        const char32_t glyph = pc::Cp437CodePoint(std::uint8_t(c));
        const std::optional<std::uint8_t> typed = text::TypedCp437(glyph);
        if (c == 0) {
            EXPECT_EQ(typed, std::optional<std::uint8_t>(' ')) << "0x00's blank is the space's";
        } else if (c < 0x20 || c == 0x7F) {
            EXPECT_EQ(typed, std::nullopt) << c;
        } else {
            EXPECT_EQ(typed, std::optional<std::uint8_t>(c)) << c;
        }
    }
}

TEST(TypedText, WhatTheCodePageLacksIsNoKey) {
    for (char32_t point : {U'\u20AC', U'\u00AD', U'\U0001F600', U'\x7F', U'\x1B', U'\uFFFD'})
        EXPECT_EQ(text::TypedKey(point), std::nullopt) << unsigned(point);
}
