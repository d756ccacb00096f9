/*
 * Holds what the program says about two frames against the pixels that drawing them gives: whether
 * they look different, at which frame a blink next shows, and which scan lines changed. Most cases
 * start from one common text frame and alter a single thing. Drawing is the judge throughout: the
 * reported lines are drawn onto the old picture, and the result must equal the new frame drawn
 * whole. The same check is then run over the frames recorded from the credits.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/pixels/ConsoleFont.h"
#include "host/pixels/Picture.h"
#include "host/pixels/PictureChange.h"
#include "palette/Credits.h"
#include "pc/CursorShape.h"
#include "pc/Frame.h"
#include "pc/Vga.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"

namespace {

// A screen of text in mixed colours, the cursor on, at the start of both blink cycles.
pc::Frame TextFrame() {
    pc::Frame frame;
    for (int cell = 0; cell < pc::kScreenColumns * pc::kScreenRows; ++cell) {
        frame.text[std::size_t(cell) * 2] = std::uint8_t('A' + cell % 26);
        // Attributes run from 1 to 0x70, so bit 0x80 stays clear and no text blinks until a test
        // sets that bit.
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

// Compares pixels, not fields, so two frames that differ only in something that does not show
// count as alike.
bool DrawnAlike(const pc::Frame& a, const pc::Frame& b) {
    pixels::Picture first, second;
    pixels::DrawFrame(a, first);
    pixels::DrawFrame(b, second);
    return first.pixels == second.pixels;
}

// The picture of `before` with only the changed lines of `after` drawn on it.
pixels::Picture Patched(const pc::Frame& before, const pc::Frame& after) {
    pixels::Picture picture;
    pixels::DrawFrame(before, picture);
    // A changed line missing from the spans keeps its old pixels and makes the result differ from
    // the whole picture. A span that is too wide does no harm here, so the tests compare the spans
    // themselves as well.
    for (const pixels::LineSpan& span : pixels::ChangedLines(before, after)) pixels::DrawLines(after, picture, span);
    return picture;
}

pixels::Picture Whole(const pc::Frame& frame) {
    pixels::Picture picture;
    pixels::DrawFrame(frame, picture);
    return picture;
}

// The scan lines of a row's cell lines `first` to `last`, both drawn.
pixels::LineSpan RowLines(int row, int first = 0, int last = pixels::kCellHeight - 1) {
    // The span's end is one past its last line: row 3 with the defaults gives 48 to 64.
    return {row * pixels::kCellHeight + first, row * pixels::kCellHeight + last + 1};
}

// The glyph's lines with ink, from the first to the last.
pixels::LineSpan InkLines(int row, std::uint8_t character) {
    // These starting values let the first line with ink set both ends. A glyph without ink would
    // leave the end before the start, so the helper is only for characters that show something.
    int first = pixels::kCellHeight, last = -1;
    for (int y = 0; y < pixels::kCellHeight; ++y)
        if (pixels::kConsoleFont[character][std::size_t(y)] != 0) {
            first = std::min(first, y);
            last = y;
        }
    return RowLines(row, first, last);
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
        // The table holds no expected answers; the drawn pictures give them. The question is asked
        // both ways round because the order of the frames must not matter.
        EXPECT_EQ(!LooksDifferentDrawn(base, changed), DrawnAlike(base, changed));
        EXPECT_EQ(!LooksDifferentDrawn(changed, base), DrawnAlike(base, changed));
    });
}

TEST(PictureChange, BlinkingTextAndAHiddenCursorChangeWithTheirPhaseOnly) {
    pc::Frame hidden = TextFrame();
    hidden.cursorVisible = false;
    pc::Frame moved = hidden;
    // Column and blink phase both change here, and neither may count while the cursor is hidden.
    moved.cursorColumn = 3;
    moved.number += pc::kCursorBlinkFrames;
    EXPECT_FALSE(LooksDifferentDrawn(hidden, moved)) << "a hidden cursor neither shows nor blinks";

    // Starts from the frame with the hidden cursor, so only the text can make a difference. Bit
    // 0x80 of an attribute makes its cell blink; one phase of kBlinkFrames later its ink is gone,
    // and after a second it is back.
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
        // `next` is a frame number, not a wait. In these rows the cursor turns at multiples of 8
        // and text at multiples of 16: from frame 17 the text turns at 32 but the cursor already
        // at 24, so with both the answer is 24.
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
        // The loop ends with later.number equal to c.next, and the check after it relies on that
        // to draw the very frame that was named.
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
        // Flips only the lowest bit, so even the smallest difference in a pixel has to be noticed.
        for (const auto& [x, y] : c.changed) after.pixels[std::size_t(y) * pixels::Picture::kWidth + x] ^= 1;
        EXPECT_EQ(pixels::ChangedLines(before, after), c.span);
    });
}

// The window and the page draw only the changed lines onto the picture they
// showed last: that must give the whole new picture, and no more lines than
// the change can touch.
TEST(PictureChange, DrawingTheChangedLinesOnTheLastPictureGivesTheNewOne) {
    // The lines of a cell that the base frame's cursor covers. A cursor that moves, blinks or
    // hides should cost only these lines, while a changed character or attribute costs its whole
    // row.
    const pc::CursorLines bar = *pc::CursorScanLines(0x0506);
    struct Case {
        const char* name;
        std::function<void(pc::Frame&)> change;
        std::optional<std::vector<pixels::LineSpan>> spans;  // none: not worked out here
    };
    const Case cases[] = {
        {"nothing but time", [](pc::Frame& f) { f.number += 3; }, std::vector<pixels::LineSpan>{}},
        {"the cursor's blink turns", [](pc::Frame& f) { f.number += pc::kCursorBlinkFrames; },
         std::vector{RowLines(12, bar.first, bar.last)}},
        {"the cursor one cell on", [](pc::Frame& f) { ++f.cursorColumn; }, std::vector{RowLines(12, bar.first, bar.last)}},
        {"the cursor to another row",
         [](pc::Frame& f) {
             // Both places need drawing: row 12 to wipe the old cursor, row 20 to show the new
             // one.
             f.cursorRow = 20;
             f.cursorColumn = 3;
         },
         std::vector{RowLines(12, bar.first, bar.last), RowLines(20, bar.first, bar.last)}},
        {"the cursor a block", [](pc::Frame& f) { f.cursorShape = 0x000F; }, std::vector{RowLines(12)}},
        {"the cursor hidden", [](pc::Frame& f) { f.cursorVisible = false; }, std::vector{RowLines(12, bar.first, bar.last)}},
        {"one cell", [](pc::Frame& f) { f.text[2 * (3 * 80 + 7)] = '#'; }, std::vector{RowLines(3)}},
        {"one attribute on the last row", [](pc::Frame& f) { f.text[2 * (24 * 80 + 79) + 1] ^= 0x0F; },
         std::vector{RowLines(24)}},
        {"cells on two rows next to each other",
         [](pc::Frame& f) {
             // Rows that touch come back as one span, 48 to 80 for rows 3 and 4, not as two.
             f.text[2 * (3 * 80)] = '#';
             f.text[2 * (4 * 80)] = '#';
         },
         std::vector{pixels::LineSpan{3 * 16, 5 * 16}}},
        {"cells on rows apart",
         [](pc::Frame& f) {
             // Rows 2 and 20 keep a span each, top one first, so the unchanged rows between them
             // are not drawn again.
             f.text[2 * (2 * 80)] = '#';
             f.text[2 * (20 * 80)] = '#';
         },
         std::vector{RowLines(2), RowLines(20)}},
        {"a colour as the picture begins", [](pc::Frame& f) { f.rowColours[0][1] = {1, 2, 3}; }, std::nullopt},
        {"a colour change in the middle of a row", [](pc::Frame& f) { f.colourChanges.push_back({100, 1, {9, 9, 9}}); },
         std::nullopt},
        {"a background changed on the last line", [](pc::Frame& f) { f.colourChanges.push_back({399, 1, {9, 9, 9}}); },
         std::vector{pixels::LineSpan{399, 400}}},
        {"a colour changed and changed back", [](pc::Frame& f) {
             f.colourChanges.push_back({40, 0, {9, 9, 9}});
             f.colourChanges.push_back({41, 0, f.rowColours[0][0]});
         },
         std::vector{pixels::LineSpan{40, 41}}},
        {"a colour no cell shows", [](pc::Frame& f) { f.colourChanges.push_back({100, 7, {9, 9, 9}}); },
         std::nullopt},
    };
    pc::Frame base = TextFrame();
    // Colour 7 only as a foreground of blanks, which show none of it.
    for (int cell = 0; cell < pc::kScreenColumns * pc::kScreenRows; ++cell)
        if ((base.text[std::size_t(cell) * 2 + 1] & 0x0F) == 7) base.text[std::size_t(cell) * 2] = ' ';
    ForEachCase(cases, [&](const Case& c) {
        pc::Frame changed = base;
        c.change(changed);
        EXPECT_TRUE(Patched(base, changed).pixels == Whole(changed).pixels) << "drawn onto the old picture";
        // The way back catches what a one-way check could miss, such as a cursor that has to be
        // wiped instead of drawn.
        EXPECT_TRUE(Patched(changed, base).pixels == Whole(base).pixels) << "and back";
        const std::vector<pixels::LineSpan> spans = pixels::ChangedLines(base, changed);
        // A list worked out by hand is the stricter check, covering the number of spans, their
        // order and their edges, so nothing more is needed after it.
        if (c.spans) {
            EXPECT_EQ(spans, *c.spans);
            return;
        }
        // Otherwise: from the first line whose pixels differ to the last.
        const pixels::LineSpan exact = pixels::ChangedLines(Whole(base), Whole(changed));
        if (exact == pixels::LineSpan{}) {
            EXPECT_TRUE(spans.empty());
        } else {
            // The list may leave gaps that the single pixel span does not show, so only the outer
            // edges are compared. They prove that no line is reported above the first real change
            // or below the last.
            ASSERT_FALSE(spans.empty());
            EXPECT_EQ(spans.front().first, exact.first);
            EXPECT_EQ(spans.back().end, exact.end);
        }
    });
    pc::Frame blinking = base;
    blinking.cursorVisible = false;
    blinking.text[2 * (6 * 80 + 9)] = 'A';
    // A blinking cell in colour 15 on colour 0. Only the ink goes away when it blinks off, so the
    // expected span runs from the first inked line of 'A' to the last, not over the whole row.
    blinking.text[2 * (6 * 80 + 9) + 1] = 0x8F;
    pc::Frame turned = blinking;
    turned.number += pc::kBlinkFrames;
    EXPECT_EQ(pixels::ChangedLines(blinking, turned), std::vector{InkLines(6, 'A')}) << "a blink redraws its ink";
}

// The credits change colours on scan lines inside rows, frame after frame: a
// host draws every one of their frames from the last it showed, which need
// not be the one before when it fell behind.
TEST(PictureChange, TheCreditsFramesDrawnFromTheLastShown) {
    HeadlessRun run({At(3000, Keys("x"))});
    ShowCredits();
    const std::vector<pc::Frame>& frames = run.Frames();
    // Together with the count of changed pairs at the end, this keeps the test from passing
    // because there was little or nothing to compare.
    ASSERT_GT(frames.size(), 200u);
    std::size_t changedPairs = 0;
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        const pixels::Picture shown = Whole(frames[i]);
        // Step 1 is a host that keeps up; step 3 is one that missed two frames and has to draw all
        // their changes at once.
        for (std::size_t step : {1, 3}) {
            if (i + step >= frames.size()) continue;
            SCOPED_TRACE("frame " + std::to_string(i) + " to " + std::to_string(i + step));
            const pc::Frame& next = frames[i + step];
            const std::vector<pixels::LineSpan> spans = pixels::ChangedLines(frames[i], next);
            pixels::Picture patched = shown;
            for (const pixels::LineSpan& span : spans) pixels::DrawLines(next, patched, span);
            const pixels::Picture whole = Whole(next);
            // An assertion, so the test stops at the first pair that goes wrong instead of
            // repeating the failure for the frames after it.
            ASSERT_TRUE(patched.pixels == whole.pixels);
            const pixels::LineSpan exact = pixels::ChangedLines(shown, whole);
            if (exact == pixels::LineSpan{}) {
                EXPECT_TRUE(spans.empty()) << "they draw alike";
                continue;
            }
            // Counts only pairs whose pixels differ; those that draw alike have left the loop body
            // above.
            ++changedPairs;
            ASSERT_FALSE(spans.empty());
            EXPECT_EQ(spans.front().first, exact.first);
            EXPECT_EQ(spans.back().end, exact.end);
        }
    }
    EXPECT_GT(changedPairs, 100u);
}
