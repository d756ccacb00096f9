#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <tuple>

#include "content/CreditsText.h"
#include "host/pixels/ConsoleFont.h"
#include "pc/CursorShape.h"
#include "host/pixels/Picture.h"
#include "palette/Credits.h"
#include "pc/Machine.h"
#include "pc/Ports.h"
#include "tests/support/HeadlessRun.h"

namespace {

using pixels::Picture;

pc::Ticks At(int line, int character) {
    return line * pc::kTicksPerLine + character * pc::kTicksPerCharacter;
}

Picture Drawn(const pc::Frame& frame) {
    Picture picture;
    pixels::DrawFrame(frame, picture);
    return picture;
}

bool ShowsCredits(const pc::Frame& frame) { return frame.text[4 * 160] == std::uint8_t(CreditsText[4][0]); }

// A pixel as the terminal's view of the frame has it: the row's colours as the
// beam began the row, the glyph and the ninth-column rule; no blink, no cursor.
pc::Rgb RowViewPixel(const pc::Frame& frame, int x, int y) {
    const int row = y / pixels::kCellHeight, column = x / pixels::kCellWidth;
    const int cellLine = y % pixels::kCellHeight, cellColumn = x % pixels::kCellWidth;
    const std::uint8_t character = frame.text[std::size_t(row * 80 + column) * 2];
    const std::uint8_t attribute = frame.text[std::size_t(row * 80 + column) * 2 + 1];
    const std::uint8_t bits = pixels::kConsoleFont[character][std::size_t(cellLine)];
    const bool lineDrawing = character >= 0xC0 && character <= 0xDF;
    const int bit = cellColumn < 8 ? 7 - cellColumn : (lineDrawing ? 0 : -1);
    const bool foreground = bit >= 0 && ((bits >> bit) & 1);
    return frame.rowColours[std::size_t(row)][foreground ? attribute & 15 : (attribute >> 4) & 7];
}

}  // namespace

// The DAC written through the ports at a known moment of frame 1, every cell
// blue paper: the picture changes colour on the first scan line the beam
// began after the write, and the next frame starts in the new colour.
TEST(ScanLineColours, ADacWriteShowsFromTheNextLineTheBeamBegins) {
    struct Case {
        int line, character;  // where the beam is as the blue write commits the entry
        int firstRedLine;
    } cases[] = {{100, 40, 101}, {149, 95, 150}, {150, 0, 151}, {0, 5, 1}, {398, 99, 399}};
    const pc::Rgb red{255, 0, 0}, blue = pc::ToRgb({0, 0, 42});
    for (const Case& c : cases) {
        HeadlessRun run;
        for (int cell = 0; cell < 80 * 25; ++cell) run.Machine().TextMemory()[std::size_t(cell) * 2 + 1] = 0x10;
        run.Machine().Cursor().shape = 0x2607;
        run.Machine().Advance(pc::kTicksPerFrame + At(c.line, c.character) - 4 * pc::kPortWriteCost - run.Now());
        pc::PortOut(0x3C8, 1);
        pc::PortOut(0x3C9, 63);
        pc::PortOut(0x3C9, 0);
        pc::PortOut(0x3C9, 0);
        run.Machine().Advance(2 * pc::kTicksPerFrame);
        ASSERT_GE(run.Frames().size(), 3u);

        const Picture picture = Drawn(run.Frames()[1]);
        for (int y = 0; y < Picture::kHeight; ++y)
            for (int x : {0, 359, 719})
                ASSERT_EQ(picture.At(x, y), y >= c.firstRedLine ? red : blue)
                    << "line " << y << ", x " << x << ", written on line " << c.line << " at character " << c.character;
        const Picture next = Drawn(run.Frames()[2]);
        EXPECT_EQ(next.At(0, 0), red);
        EXPECT_EQ(next.At(719, 399), red);
    }
}

// Mid-emergence, the bands change text colour 1 on scan lines in the blank
// before each row: the picture shows every row in the colours the terminal
// shows it in, line for line.
TEST(ScanLineColours, ACreditsFrameShowsItsBandsOnTheRowsTheTerminalShows) {
    HeadlessRun run({At(2500, Keys("x"))});
    ShowCredits();
    const pc::Frame* frame = nullptr;
    int shown = 0;
    for (const pc::Frame& f : run.Frames())
        if (ShowsCredits(f) && ++shown == 40) frame = &f;
    ASSERT_NE(frame, nullptr);

    std::set<std::tuple<int, int, int>> bands;
    for (const auto& row : frame->rowColours) bands.insert({row[1].red, row[1].green, row[1].blue});
    ASSERT_GT(bands.size(), 10u) << "the bands still brighten one by one";
    // Row 0's colours with the changes up to a line are that line's colours.
    std::array<pc::Rgb, 16> lineColours = frame->rowColours[0];
    auto change = frame->colourChanges.begin();
    for (int line = 0; line < Picture::kHeight; ++line) {
        for (; change != frame->colourChanges.end() && change->line <= line; ++change)
            lineColours[change->colour] = change->rgb;
        ASSERT_EQ(lineColours, frame->rowColours[std::size_t(line / pixels::kCellHeight)]) << "line " << line;
    }
    ASSERT_FALSE(frame->colourChanges.empty());

    const Picture picture = Drawn(*frame);
    int cursorCells = 0;
    for (int y = 0; y < Picture::kHeight; ++y)
        for (int x = 0; x < Picture::kWidth; ++x) {
            const pc::Rgb expected = RowViewPixel(*frame, x, y);
            const pc::Rgb pixel = picture.At(x, y);
            if (pixel == expected) continue;
            const bool inCursorCell = frame->cursorVisible && y / 16 == frame->cursorRow && x / 9 == frame->cursorColumn;
            if (inCursorCell && pixel == frame->rowColours[std::size_t(frame->cursorRow)][1]) {
                ++cursorCells;
                continue;
            }
            FAIL() << "pixel (" << x << ", " << y << ") differs from the row's colours";
        }
    EXPECT_TRUE(frame->number / pc::kCursorBlinkFrames % 2 == 1 || cursorCells > 0)
        << "the cursor is shown in its row's colour";
}
