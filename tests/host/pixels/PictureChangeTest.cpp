#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "host/pixels/Picture.h"
#include "host/pixels/PictureChange.h"
#include "pc/Frame.h"
#include "pc/Vga.h"
#include "tests/support/CaseTable.h"

namespace {

// A screen of text in mixed colours, the cursor on, at the start of both blink cycles.
pc::Frame TextFrame() {
    pc::Frame frame;
    for (int cell = 0; cell < pc::kScreenColumns * pc::kScreenRows; ++cell) {
        frame.text[std::size_t(cell) * 2] = std::uint8_t('A' + cell % 26);
        frame.text[std::size_t(cell) * 2 + 1] = std::uint8_t(cell % 0x70 + 1);
    }
    frame.rowColours.fill(pc::Vga().TextColours());
    frame.cursorRow = 12;
    frame.cursorColumn = 40;
    frame.cursorShape = 0x0506;
    frame.cursorVisible = true;
    return frame;
}

bool LooksDifferentDrawn(const pc::Frame& a, const pc::Frame& b) {
    return pc::LooksDifferent(a, b, pc::CursorBlink::Drawn);
}

bool DrawnAlike(const pc::Frame& a, const pc::Frame& b) {
    pixels::Picture first, second;
    pixels::DrawFrame(a, first);
    pixels::DrawFrame(b, second);
    return first.pixels == second.pixels;
}

}  // namespace

// Each case changes one thing of a frame; whether it looks different with the
// cursor's blink drawn is whether the picture function draws it otherwise.
TEST(PictureChange, SaysWhetherThePictureFunctionDrawsTwoFramesAlike) {
    struct Case {
        const char* name;
        std::function<void(pc::Frame&)> change;
    };
    const Case cases[] = {
        {"a later frame in the same blink phases", [](pc::Frame& f) { f.number += 3; f.time += 1000; }},
        {"the cursor's next blink phase", [](pc::Frame& f) { f.number += pc::kCursorBlinkFrames; }},
        {"a character", [](pc::Frame& f) { f.text[2 * 81] = '#'; }},
        {"an attribute", [](pc::Frame& f) { f.text[2 * 81 + 1] ^= 0x0F; }},
        {"a colour as the picture begins", [](pc::Frame& f) { f.rowColours[0][1] = {1, 2, 3}; }},
        {"a colour from a later row on, as the beam records it",
         [](pc::Frame& f) {
             for (int row = 7; row < pc::kScreenRows; ++row) f.rowColours[row][1] = {1, 2, 3};
             f.colourChanges.push_back({7 * pixels::kCellHeight, 1, {1, 2, 3}});
         }},
        {"a colour change inside the picture", [](pc::Frame& f) { f.colourChanges.push_back({100, 1, {9, 9, 9}}); }},
        {"the cursor's column", [](pc::Frame& f) { ++f.cursorColumn; }},
        {"the cursor's shape", [](pc::Frame& f) { f.cursorShape = 0x0007; }},
        {"the cursor hidden", [](pc::Frame& f) { f.cursorVisible = false; }},
    };
    const pc::Frame base = TextFrame();
    ForEachCase(cases, [&](const Case& c) {
        pc::Frame changed = base;
        c.change(changed);
        EXPECT_EQ(!LooksDifferentDrawn(base, changed), DrawnAlike(base, changed));
        EXPECT_EQ(!LooksDifferentDrawn(changed, base), DrawnAlike(base, changed));
    });
}

TEST(PictureChange, BlinkingTextAndAHiddenCursorChangeWithTheirPhaseOnly) {
    pc::Frame hidden = TextFrame();
    hidden.cursorVisible = false;
    pc::Frame moved = hidden;
    moved.cursorColumn = 3;
    moved.number += pc::kCursorBlinkFrames;
    EXPECT_FALSE(LooksDifferentDrawn(hidden, moved)) << "a hidden cursor neither shows nor blinks";

    pc::Frame blinking = hidden;
    blinking.text[2 * 500 + 1] |= 0x80;
    pc::Frame blinkedOff = blinking;
    blinkedOff.number += pc::kBlinkFrames;
    EXPECT_TRUE(LooksDifferentDrawn(blinking, blinkedOff));
    EXPECT_FALSE(DrawnAlike(blinking, blinkedOff));
    blinkedOff.number += pc::kBlinkFrames;
    EXPECT_FALSE(LooksDifferentDrawn(blinking, blinkedOff)) << "back in the same phase";
}

// Time going on alone: the frames up to the one named draw alike, and that one does not.
TEST(PictureChange, TheNextBlinkChangeIsTheFirstFrameThatDrawsOtherwise) {
    struct Case {
        const char* name;
        bool cursor, blinkingText;
        std::uint64_t number, next;
    } cases[] = {
        {"the cursor, early in its phase", true, false, 1, 8},
        {"the cursor, on the last frame of its phase", true, false, 15, 16},
        {"blinking text", false, true, 17, 32},
        {"both: the cursor's phase changes first", true, true, 17, 24},
    };
    ForEachCase(cases, [](const Case& c) {
        pc::Frame frame = TextFrame();
        frame.cursorVisible = c.cursor;
        if (c.blinkingText) frame.text[2 * 300 + 1] |= 0x80;
        frame.number = c.number;
        ASSERT_EQ(pc::NextBlinkChange(frame, frame.number, pc::CursorBlink::Drawn), std::optional<std::uint64_t>(c.next));
        pc::Frame later = frame;
        for (later.number = c.number + 1; later.number < c.next; ++later.number)
            EXPECT_TRUE(DrawnAlike(frame, later)) << "frame " << later.number;
        EXPECT_FALSE(DrawnAlike(frame, later)) << "frame " << later.number;
    });
    pc::Frame still = TextFrame();
    still.cursorVisible = false;
    EXPECT_EQ(pc::NextBlinkChange(still, still.number, pc::CursorBlink::Drawn), std::nullopt) << "nothing blinks";
}

TEST(PictureChange, ChangedLinesSpanEveryPixelThatDiffers) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> changed;  // pixels (x, y)
        pixels::LineSpan span;
    } cases[] = {
        {"none", {}, {0, 0}},
        {"the first pixel", {{0, 0}}, {0, 1}},
        {"the last pixel", {{719, 399}}, {399, 400}},
        {"two apart", {{5, 17}, {700, 230}}, {17, 231}},
    };
    pixels::Picture before;
    pixels::DrawFrame(TextFrame(), before);
    ForEachCase(cases, [&](const Case& c) {
        pixels::Picture after = before;
        for (const auto& [x, y] : c.changed) after.pixels[std::size_t(y) * pixels::Picture::kWidth + x] ^= 1;
        EXPECT_EQ(pixels::ChangedLines(before, after), c.span);
    });
}
