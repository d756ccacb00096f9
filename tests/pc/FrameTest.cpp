/*
 * Checks how two text-mode frames are compared for a visible change, and how blinking is detected
 * and predicted. The tests start from one sample frame, alter a copy or move its number on, and
 * compare the two. Colours are held per row, so a palette change matters only where a cell or the
 * cursor in that row uses the colour. The frame number sets the blink phase.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "pc/Frame.h"
#include "pc/Vga.h"
#include "tests/support/CaseTable.h"

namespace {

// Light grey "A" on blue at the top left, the rest blank on black, the cursor
// visible on row 3.
pc::Frame Sample() {
    pc::Frame frame;
    // Each cell is a character byte followed by an attribute byte, whose low four bits choose the
    // foreground and whose next three choose the background. Thus 0x07 is colour 7 on 0, and 0x17
    // is colour 7 on 1.
    for (int cell = 0; cell < pc::kScreenColumns * pc::kScreenRows; ++cell) {
        frame.text[cell * 2] = ' ';
        frame.text[cell * 2 + 1] = 0x07;
    }
    frame.text[0] = 'A';
    frame.text[1] = 0x17;
    // Every row starts with the same colours, so a case can change one row's entry without
    // touching the others.
    frame.rowColours.fill(pc::Vga().TextColours());
    frame.cursorColumn = 5;
    frame.cursorRow = 3;
    frame.cursorShape = 0x0506;
    frame.number = 40;
    return frame;
}

}  // namespace

// The cases separate what is stored from what can be seen. Row 10 holds blanks with attribute
// 0x07, so recolouring entry 7 there shows nothing, while entry 0 fills the row. On row 3 entry 7
// does show, because the cursor is drawn in its cell's foreground.
TEST(Frame, WhatCanLookDifferent) {
    struct Case {
        const char* name;
        std::function<void(pc::Frame&)> change;
        bool looksDifferent;
    } cases[] = {
        {"nothing", [](pc::Frame&) {}, false},
        {"the frame's number and time alone", [](pc::Frame& f) { f.number += 3; f.time += 99; }, false},
        {"a glyph", [](pc::Frame& f) { f.text[0] = 'B'; }, true},
        {"an attribute", [](pc::Frame& f) { f.text[3] = 0x70; }, true},
        {"a glyph's colour", [](pc::Frame& f) { f.rowColours[0][7] = {1, 2, 3}; }, true},
        {"a background's colour", [](pc::Frame& f) { f.rowColours[0][1] = {1, 2, 3}; }, true},
        {"a colour only blanks have as foreground", [](pc::Frame& f) { f.rowColours[10][7] = {1, 2, 3}; }, false},
        {"the background of a row of blanks", [](pc::Frame& f) { f.rowColours[10][0] = {1, 2, 3}; }, true},
        {"a colour no cell uses", [](pc::Frame& f) { f.rowColours[0][12] = {1, 2, 3}; }, false},
        {"the foreground of the blank the cursor is on", [](pc::Frame& f) { f.rowColours[3][7] = {1, 2, 3}; }, true},
        {"where a visible cursor is", [](pc::Frame& f) { f.cursorColumn = 6; }, true},
        {"a visible cursor's shape", [](pc::Frame& f) { f.cursorShape = 0x0007; }, true},
        {"the cursor hidden", [](pc::Frame& f) { f.cursorVisible = false; }, true},
        {"the blink turning, nothing blinks", [](pc::Frame& f) { f.number += pc::kBlinkFrames; }, false},
    };
    ForEachCase(cases, [](const Case& c) {
        const pc::Frame before = Sample();
        pc::Frame after = before;
        c.change(after);
        EXPECT_EQ(pc::LooksDifferent(before, after), c.looksDifferent);
        // The comparison must not depend on which frame comes first, so each case is also run the
        // other way round.
        EXPECT_EQ(pc::LooksDifferent(after, before), c.looksDifferent);
    });
}

TEST(Frame, AHiddenCursorAndBlinkingText) {
    pc::Frame hidden = Sample();
    hidden.cursorVisible = false;
    pc::Frame moved = hidden;
    moved.cursorRow = 20;
    EXPECT_FALSE(pc::LooksDifferent(hidden, moved)) << "where a hidden cursor is does not show";

    pc::Frame blinking = Sample();
    // This is the sample's 0x17 with the top bit, 0x80, set: the same colours, now blinking.
    blinking.text[1] = 0x97;
    pc::Frame later = blinking;
    later.number += pc::kBlinkFrames;
    EXPECT_TRUE(pc::LooksDifferent(blinking, later)) << "on, then off";
    // A second blink period brings the phase back to where it began, so frames with different
    // numbers look alike again.
    later.number += pc::kBlinkFrames;
    EXPECT_FALSE(pc::LooksDifferent(blinking, later)) << "on again";
}

// A row of one cell over and over shows that cell's colours, as any row does.
TEST(Frame, ARowOfOneCellShowsItsColours) {
    pc::Frame shaded = Sample();
    // Only the character bytes change. The attributes stay 0x07, so the row uses colours 7 and 0,
    // and colour 3 is in none of its cells.
    for (int column = 0; column < pc::kScreenColumns; ++column) shaded.text[(12 * pc::kScreenColumns + column) * 2] = 0xB0;
    pc::Frame recoloured = shaded;
    recoloured.rowColours[12][7] = {1, 2, 3};
    EXPECT_TRUE(pc::LooksDifferent(shaded, recoloured)) << "the shade's foreground";
    recoloured = shaded;
    recoloured.rowColours[12][3] = {1, 2, 3};
    EXPECT_FALSE(pc::LooksDifferent(shaded, recoloured)) << "a colour the row does not use";
}

// Only an attribute's top bit blinks, in whatever cell it is; a character's
// top bit (the block and line glyphs) is no blink.
TEST(Frame, OnlyAttributesBlink) {
    // Odd offsets are attributes and even ones characters. Cell 1013 lies in row 12, column 53,
    // counted from 0, and its attribute is byte 2027.
    struct Case {
        const char* name;
        int byte;
        std::uint8_t value;
        bool blinks;
    } cases[] = {
        {"the first attribute", 1, 0x87, true},
        {"an attribute mid-screen", 2 * 1013 + 1, 0x8F, true},
        {"the last attribute", pc::kTextMemoryBytes - 1, 0xF0, true},
        {"the first character", 0, 0xDB, false},
        {"the last character", pc::kTextMemoryBytes - 2, 0xFF, false},
    };
    ForEachCase(cases, [](const Case& c) {
        pc::Frame frame = Sample();
        // 0xB0 has its top bit set, so these scattered characters would give a false blink if
        // character bytes were tested too. They go in first so that the case's own byte is not
        // overwritten.
        for (int cell = 0; cell < pc::kScreenColumns * pc::kScreenRows; cell += 7) frame.text[cell * 2] = 0xB0;
        frame.text[std::size_t(c.byte)] = c.value;
        EXPECT_EQ(pc::ShowsBlinkingText(frame), c.blinks);
    });
}

// Time going on alone: frames up to the one named look alike, and that one
// does not. The cursor's blink counts only for a host that draws it.
TEST(Frame, TheNextBlinkChangeIsTheFirstFrameThatLooksDifferent) {
    // From frame 17 the text's phase next turns at 32, but a drawn cursor turns sooner, at 24. A
    // hidden cursor must not bring the answer forward, so the last case stays at 32.
    struct Case {
        const char* name;
        bool cursorVisible, blinkingText;
        pc::CursorBlink cursor;
        std::uint64_t number;
        std::optional<std::uint64_t> next;
    } cases[] = {
        {"a visible cursor its display blinks", true, false, pc::CursorBlink::Ignored, 17, std::nullopt},
        {"blinking text", true, true, pc::CursorBlink::Ignored, 17, 32},
        {"blinking text on the last frame of its phase", false, true, pc::CursorBlink::Ignored, 31, 32},
        {"a drawn cursor", true, false, pc::CursorBlink::Drawn, 17, 24},
        {"a drawn cursor that is hidden", false, false, pc::CursorBlink::Drawn, 17, std::nullopt},
        {"a hidden cursor over blinking text", false, true, pc::CursorBlink::Drawn, 17, 32},
    };
    ForEachCase(cases, [](const Case& c) {
        pc::Frame frame = Sample();
        frame.cursorVisible = c.cursorVisible;
        if (c.blinkingText) frame.text[1] |= 0x80;
        frame.number = c.number;
        ASSERT_EQ(pc::NextBlinkChange(frame, frame.number, c.cursor), c.next);
        pc::Frame later = frame;
        // With no change predicted, four blink periods are searched, long enough for any wrongly
        // counted blink to show.
        const std::uint64_t end = c.next.value_or(c.number + 4 * pc::kBlinkFrames);
        for (later.number = c.number + 1; later.number < end; ++later.number)
            EXPECT_FALSE(pc::LooksDifferent(frame, later, c.cursor)) << "frame " << later.number;
        // The loop leaves later.number at the predicted frame, which must be the first to differ.
        if (c.next) {
            EXPECT_TRUE(pc::LooksDifferent(frame, later, c.cursor)) << "frame " << later.number;
        }
    });
}
