/*
 * Drives the text console through its free functions and reads the result back from the headless
 * machine's screen, cursor, colours and DAC. Rows and columns are 1-based, 25 by 80. Each test
 * creates its HeadlessRun before the first console call, and so begins with a blank screen and
 * start-up colours.
 */
#include <gtest/gtest.h>

#include "screen/Console.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"

TEST(Console, WritesWrapPastColumn80AndScrollPastRow25) {
    HeadlessRun run;
    SetTextColour(14);
    MoveCursor(79, 1);
    // The letters land at columns 79 and 80 of row 1 and column 1 of row 2, which leaves the
    // cursor at column 2.
    WriteText("abc");
    EXPECT_EQ(run.Screen().Text(1, 79, 2), "ab");
    EXPECT_EQ(run.Screen().Character(2, 1), 'c');
    EXPECT_EQ(run.Screen().CursorColumn(), 2);

    MoveCursor(1, 1);
    WriteChar('T');
    MoveCursor(80, 25);
    SetTextBackground(1);
    WriteChar('Z');  // the last cell: the screen scrolls at once
    EXPECT_EQ(run.Screen().Character(24, 80), 'Z');
    EXPECT_EQ(run.Screen().Character(1, 1), 'c') << "row 2 moved up to row 1";
    EXPECT_EQ(run.Screen().Attribute(25, 1), 0x1E) << "the new row is blank in the current colours";
    EXPECT_EQ(run.Screen().Character(25, 1), ' ');
    EXPECT_EQ(run.Screen().CursorRow(), 25);
    EXPECT_EQ(run.Screen().CursorColumn(), 1);
}

TEST(Console, ControlCodesMoveTheCursorAndDrawNothing) {
    HeadlessRun run;
    MoveCursor(1, 3);
    // Two backspaces bring the cursor from column 3 to column 1 without erasing, so X replaces a
    // and b stays.
    WriteText("ab\b\bX");  // backspace never goes past column 1
    WriteChar(8);
    WriteChar(8);
    WriteChar(8);
    EXPECT_EQ(run.Screen().Text(3, 1, 2), "Xb");
    EXPECT_EQ(run.Screen().CursorColumn(), 1);
    MoveCursor(5, 3);
    WriteChar(10);  // next row, same column
    EXPECT_EQ(run.Screen().CursorRow(), 4);
    EXPECT_EQ(run.Screen().CursorColumn(), 5);
    WriteChar(13);
    EXPECT_EQ(run.Screen().CursorColumn(), 1);
    WriteChar(7);
    EXPECT_EQ(run.Host().Bells(), 1);
    EXPECT_EQ(run.Screen().Row(4), std::string(80, ' '));

    MoveCursor(1, 25);
    WriteLineEnd();  // a line end on the last row scrolls
    // The text written on row 3 has moved up to row 2.
    EXPECT_EQ(run.Screen().Text(2, 1, 2), "Xb");

    // Codes without a control meaning are drawn as glyphs, even 0x00 and 0x12, which lie below the
    // space.
    for (std::uint8_t glyph : {0x12, 0xB0, 0xC4, 0xF1, 0xFB, 0xFE, 0x00}) {
        MoveCursor(1, 10);
        WriteChar(glyph);
        EXPECT_EQ(run.Screen().Character(10, 1), glyph);
    }
}

TEST(Console, MoveCursorIgnoresPositionsOffTheScreen) {
    HeadlessRun run;
    MoveCursor(10, 5);
    // One step outside each edge; the cursor stays put and is not clamped to the edge.
    for (auto [column, row] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}}) {
        MoveCursor(column, row);
        EXPECT_EQ(run.Screen().CursorColumn(), 10);
        EXPECT_EQ(run.Screen().CursorRow(), 5);
    }
}

TEST(Console, ColourRules) {
    HeadlessRun run;
    EXPECT_EQ(CurrentAttribute(), 0x07) << "start-up colours: the attribute under the cursor";
    struct Case {
        std::uint8_t foreground, background, attribute;
    } cases[] = {
        {15, 0, 0x0F}, {3, 3, 0x33}, {16 + 4, 1, 0x94}, {31, 9, 0x9F}, {11, 7, 0x7B}, {255, 0, 0x8F},
    };
    // A foreground of 16 or more sets blink, and only the low three bits of the background count:
    // 31 on 9 gives 0x80 + 0x10 + 0x0F = 0x9F.
    ForEachCase(cases, [&](const Case& c) {
        SetTextColour(c.foreground);
        SetTextBackground(c.background);
        EXPECT_EQ(CurrentAttribute(), c.attribute) << int(c.foreground) << " on " << int(c.background);
    });
    SetTextColour(0x94);
    SetTextColour(2);
    EXPECT_EQ(CurrentAttribute() & 0x80, 0) << "a colour below 16 clears blink";
    SetTextColour(20);
    SetTextBackground(5);
    EXPECT_EQ(CurrentAttribute(), 0xD4) << "the background keeps foreground and blink";
}

TEST(Console, WriteNumberAndClearScreen) {
    HeadlessRun run;
    MoveCursor(1, 1);
    // The lowest 16-bit value, which has no positive counterpart in 16 bits.
    WriteNumber(-32768);
    WriteChar(' ');
    WriteNumber(0);
    WriteChar(' ');
    WriteNumber(9999);
    EXPECT_EQ(run.Screen().Text(1, 1, 13), "-32768 0 9999");
    SetTextBackground(1);
    ClearScreen();
    EXPECT_EQ(run.Screen().Row(1), std::string(80, ' '));
    // The cleared cells take the current colours: start-up foreground 7 on background 1.
    EXPECT_EQ(run.Screen().Attribute(25, 80), 0x17);
    EXPECT_EQ(run.Screen().CursorColumn(), 1);
    EXPECT_EQ(run.Screen().CursorRow(), 1);
}

TEST(Console, TextModeSwitchRestoresTheStartUpState) {
    HeadlessRun run;
    SetTextColour(1);
    WriteText("credits");
    SetTextMode(3);
    EXPECT_EQ(LastTextMode, 3);
    EXPECT_EQ(CurrentAttribute(), 0x07);
    EXPECT_EQ(run.Screen().Row(1), std::string(80, ' '));
    EXPECT_EQ(run.Screen().CursorShape(), 0x0607);
    EXPECT_EQ(run.Dac()[1], (pc::DacEntry{0, 0, 42}));
    EXPECT_EQ(run.Dac()[63], (pc::DacEntry{63, 63, 63}));
    EXPECT_EQ(run.Dac()[64], (pc::DacEntry{0, 0, 0}));
}
