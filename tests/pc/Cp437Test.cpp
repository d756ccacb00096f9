/*
 * Checks the code page 437 table in both directions: from character code to code point or UTF-8,
 * and back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "pc/Cp437.h"
#include "tests/support/CaseTable.h"

using pc::Cp437CodePoint;
using pc::Cp437Utf8;

TEST(Cp437, GlyphsInUtf8) {
    struct Case {
        std::uint8_t character;
        const char* utf8;
    } cases[] = {
        {0x00, " "},           {0x01, "\u263A"}, {0x1F, "\u25BC"}, {'A', "A"},
        {0x7F, "\u2302"},      {0x82, "\u00E9"}, {0x9E, "\u20A7"}, {0xB0, "\u2591"},
        {0xC4, "\u2500"},      {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
    };
    ForEachCase(cases, [](const Case& c) { EXPECT_EQ(Cp437Utf8(c.character), c.utf8) << int(c.character); });
}

TEST(Cp437, EveryCodeHasAGlyphOfItsOwn) {
    std::set<char32_t> points;
    // Code 0 is left out because it shares the blank with 0x20. The set drops duplicates, so 255
    // points mean no two codes collide.
    for (int c = 1; c < 256; ++c) points.insert(Cp437CodePoint(std::uint8_t(c)));
    EXPECT_EQ(points.size(), 255u);
    EXPECT_EQ(Cp437CodePoint(0), U' ') << "code 0 shows as a blank";
}

TEST(Cp437, EachGlyphLeadsBackToItsCode) {
    for (int c = 1; c < 256; ++c)
        EXPECT_EQ(pc::Cp437OfCodePoint(Cp437CodePoint(std::uint8_t(c))), std::optional<std::uint8_t>(c)) << c;
    EXPECT_EQ(pc::Cp437OfCodePoint(U' '), std::optional<std::uint8_t>(0x20)) << "the blank is the space's";
    // Codes 0x7F and 0x01 show as glyphs, so the control characters with those numbers have no
    // code. U+1F600 also catches truncation to 16 bits.
    for (char32_t absent : {U'\u20AC', U'\u00AD', U'\U0001F600', U'\x7F', U'\x01'})
        EXPECT_EQ(pc::Cp437OfCodePoint(absent), std::nullopt) << unsigned(absent);
}
