/*
 * Checks that shaded text picks each character's colour from its class: 15 for digits and
 * capitals, 7 for small letters, 8 for everything else.
 */
#include <gtest/gtest.h>

#include "screen/Console.h"
#include "screen/ShadedText.h"
#include "tests/support/HeadlessRun.h"

TEST(ShadedText, EveryCharacterTakesTheColourOfItsClass) {
    HeadlessRun run;
    MoveCursor(2, 2);
    WriteShaded("Enter your BBS Name:");
    const std::string expected = "F7777877778FFF8F7778";  // F white, 7 light grey, 8 dark grey
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(run.Screen().Attribute(2, 2 + i), expected[i] == 'F' ? 0x0F : expected[i] - '0')
            << "character " << i;
    EXPECT_EQ(run.Screen().Text(2, 2, 20), "Enter your BBS Name:");
}

TEST(ShadedText, ClassTableCoversEveryCode) {
    // The counter is an int, since an 8-bit one would wrap to 0 before reaching 256 and loop
    // forever.
    for (int c = 0; c < 256; ++c) {
        const bool bright = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
        const bool small = c >= 'a' && c <= 'z';
        EXPECT_EQ(ShadeOf(std::uint8_t(c)), bright ? 15 : small ? 7 : 8) << "code " << c;
    }
}

TEST(ShadedText, LeavesLightGreyOnBlackWhateverTheTextEndedWith) {
    HeadlessRun run;
    SetColours(14, 3);
    // An empty string draws nothing but still resets the colours, so "2024" below starts at column
    // 1.
    WriteShaded("");
    EXPECT_EQ(CurrentAttribute(), 0x07);
    SetColours(8, 0);
    WriteShaded("2024");
    EXPECT_EQ(run.Screen().Attribute(1, 4), 0x0F);
    WriteChar('x');
    EXPECT_EQ(run.Screen().Attribute(1, 5), 0x07);
    // Codes above 127 are neither digits nor plain letters, so they are dark grey like the
    // exclamation mark.
    WriteShaded("\xFE\x82!");
    for (int column = 6; column <= 8; ++column) EXPECT_EQ(run.Screen().Attribute(1, column), 0x08);
}

TEST(ShadedText, CursorShapesHideAndShow) {
    HeadlessRun run;
    SetCursorShape(kHiddenCursor);
    EXPECT_FALSE(run.Machine().Cursor().Visible());
    SetCursorShape(kVisibleCursor);
    EXPECT_TRUE(run.Machine().Cursor().Visible());
    EXPECT_EQ(run.Screen().CursorShape(), 0x0506);
}
