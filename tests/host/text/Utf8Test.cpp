/*
 * Checks the UTF-8 reader at two levels: ReadUtf8 takes one step at the front of some bytes and
 * gives its kind, length and code point, while DecodeUtf8 turns a whole text into code points. The
 * step table fixes the limits of well-formed input, the whole-text cases show that reading resumes
 * after a break, and the last test tries all 256 values as a first byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/text/Utf8.h"
#include "tests/support/CaseTable.h"

using text::Utf8Step;
using Kind = text::Utf8Step::Kind;

namespace {

struct StepCase {
    const char* name;
    // Built from a literal, so it ends before a zero byte. A literal is split where a hex digit
    // follows an escape, as in "\xC3" "A": unsplit, the A would be read as part of the escape.
    std::string bytes;
    Kind kind;
    std::size_t length;
    // Stays 0 in the broken and incomplete rows, and the test compares it there too, so a step
    // without a character must report 0.
    char32_t point = 0;
};

// The first step at the front of some bytes: every edge of the well-formed
// table, and the ways out of it.
const StepCase kStepCases[] = {
    {"ASCII", "A", Kind::Character, 1, U'A'},
    {"two bytes, the lowest", "\xC2\x80", Kind::Character, 2, 0x80},
    {"two bytes, the highest", "\xDF\xBF", Kind::Character, 2, 0x7FF},
    {"three bytes, the lowest", "\xE0\xA0\x80", Kind::Character, 3, 0x800},
    {"three bytes, just below the surrogates", "\xED\x9F\xBF", Kind::Character, 3, 0xD7FF},
    {"three bytes, just above them", "\xEE\x80\x80", Kind::Character, 3, 0xE000},
    {"three bytes, the highest", "\xEF\xBF\xBF", Kind::Character, 3, 0xFFFF},
    {"four bytes, the lowest", "\xF0\x90\x80\x80", Kind::Character, 4, 0x10000},
    {"four bytes, the highest", "\xF4\x8F\xBF\xBF", Kind::Character, 4, 0x10FFFF},
    {"only the character is read", "\xC3\xA9X", Kind::Character, 2, 0xE9},
    // Overlong forms.
    {"C0 is always overlong", "\xC0\xAF", Kind::Broken, 1},
    {"C1 is always overlong", "\xC1\x81", Kind::Broken, 1},
    {"overlong in three bytes", "\xE0\x80\xAF", Kind::Broken, 1},
    {"overlong in four bytes", "\xF0\x8F\xBF\xBF", Kind::Broken, 1},
    // Surrogates and past U+10FFFF.
    {"a high surrogate", "\xED\xA0\x80", Kind::Broken, 1},
    {"a low surrogate", "\xED\xBF\xBF", Kind::Broken, 1},
    {"U+110000", "\xF4\x90\x80\x80", Kind::Broken, 1},
    {"F5 leads nothing", "\xF5\x80\x80\x80", Kind::Broken, 1},
    {"FF leads nothing", "\xFF", Kind::Broken, 1},
    // Stray and missing continuation bytes: the byte that breaks a sequence
    // is not part of it.
    {"a stray continuation byte", "\x80", Kind::Broken, 1},
    {"a lead before ASCII", "\xC3" "A", Kind::Broken, 1},
    {"two of three bytes before ASCII", "\xE2\x94" "A", Kind::Broken, 2},
    {"three of four before a lead", "\xF0\x9F\x98\xC3\xA9", Kind::Broken, 3},
    // Cut short: all that came fits.
    {"a lead alone", "\xC3", Kind::Incomplete, 1},
    {"two of three", "\xE2\x94", Kind::Incomplete, 2},
    {"three of four", "\xF0\x9F\x98", Kind::Incomplete, 3},
};

TEST(Utf8, EachStepIsACharacterABrokenRunOrAStartThatNeedsMore) {
    ForEachCase(kStepCases, [](const StepCase& c) {
        const Utf8Step step = text::ReadUtf8(c.bytes);
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.length, c.length);
        EXPECT_EQ(step.point, c.point);
    });
}

// By the step rules above, ED A0 80 before the e is three breaks of one byte: A0 cannot follow ED,
// and A0 and 80 are then stray continuation bytes. The e is read next and kept.
TEST(Utf8, AWholeTextKeepsItsCharactersAndDropsTheRest) {
    struct Case {
        const char* name;
        std::string text;
        std::u32string points;
    } cases[] = {
        {"nothing", "", U""},
        {"mixed lengths", "a\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80", U"a\u00E9\u2500\U0001F600"},
        {"ASCII after every kind of break survives",
         "\xC3" "a\xE2\x94" "b\x80" "c\xC1\x81" "d\xED\xA0\x80" "e\xF4\x90\x80\x80" "f", U"abcdef"},
        {"a sequence cut short at the end gives nothing", "x\xF0\x9F\x98", U"x"},
    };
    ForEachCase(cases, [](const Case& c) {
        const std::vector<char32_t> points = text::DecodeUtf8(c.text);
        EXPECT_EQ(std::u32string(points.begin(), points.end()), c.points);
    });
}

TEST(Utf8, WhichBytesStartACharacter) {
    for (int byte = 0; byte < 256; ++byte) {
        // 0x80 to 0xBF only continue a character, C0 and C1 could lead only overlong forms, and F5
        // and above would lead past U+10FFFF.
        const bool lead = byte < 0x80 || (byte >= 0xC2 && byte <= 0xF4);
        EXPECT_EQ(text::StartsUtf8Character(std::uint8_t(byte)), lead) << byte;
    }
}

}  // namespace
