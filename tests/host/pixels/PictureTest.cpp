#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/pixels/ConsoleFont.h"
#include "pc/CursorShape.h"
#include "host/pixels/Picture.h"
#include "pc/Machine.h"
#include "pc/Vga.h"

namespace {

using pixels::kCellHeight;
using pixels::kCellWidth;
using pixels::Picture;

const std::array<pc::Rgb, 16> kDefaultColours = pc::Vga().TextColours();

// A blank screen, light grey on black, in the default colours, no cursor.
pc::Frame BlankFrame() {
    pc::Frame frame;
    for (int cell = 0; cell < pc::kScreenColumns * pc::kScreenRows; ++cell) {
        frame.text[std::size_t(cell) * 2] = ' ';
        frame.text[std::size_t(cell) * 2 + 1] = 0x07;
    }
    frame.rowColours.fill(kDefaultColours);
    frame.cursorVisible = false;
    return frame;
}

void Put(pc::Frame& frame, int row, int column, std::uint8_t character, std::uint8_t attribute) {
    const std::size_t index = std::size_t(row * pc::kScreenColumns + column) * 2;
    frame.text[index] = character;
    frame.text[index + 1] = attribute;
}

Picture Drawn(const pc::Frame& frame) {
    Picture picture;
    pixels::DrawFrame(frame, picture);
    return picture;
}

bool GlyphBit(std::uint8_t character, int y, int x) {
    return (pixels::kConsoleFont[character][std::size_t(y)] >> (7 - x)) & 1;
}

// The 9x16 pixels of a cell as text, '#' for the foreground, '.' for the
// background, '?' for anything else; one line of text a scan line.
std::string CellPixels(const Picture& picture, int row, int column, pc::Rgb foreground, pc::Rgb background) {
    std::string text;
    for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
            const pc::Rgb pixel = picture.At(column * kCellWidth + x, row * kCellHeight + y);
            text += pixel == foreground ? '#' : pixel == background ? '.' : '?';
        }
        text += '\n';
    }
    return text;
}

// What a cell must look like: the glyph in its 8 columns, the ninth as given,
// and on the listed scan lines a bar of 8 foreground pixels.
std::string ExpectedCell(std::uint8_t character, bool ninthRepeatsEighth, bool glyphShown = true,
                         std::optional<pc::CursorLines> bar = std::nullopt) {
    std::string text;
    for (int y = 0; y < kCellHeight; ++y) {
        const bool barLine = bar && y >= bar->first && y <= bar->last;
        for (int x = 0; x < 8; ++x) text += barLine || (glyphShown && GlyphBit(character, y, x)) ? '#' : '.';
        const bool eighth = barLine || (glyphShown && GlyphBit(character, y, 7));
        text += ninthRepeatsEighth && eighth ? '#' : '.';
        text += '\n';
    }
    return text;
}

}  // namespace

TEST(Picture, IsTheVgaTextScreen) {
    EXPECT_EQ(Picture::kWidth, 720);
    EXPECT_EQ(Picture::kHeight, 400);
    EXPECT_EQ(Picture().pixels.size(), 720u * 400u);
    const std::uint32_t pixel = pixels::PackPixel({1, 2, 3});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&pixel);
    EXPECT_EQ((std::array<int, 4>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::array<int, 4>{1, 2, 3, 255}))
        << "red, green, blue, alpha in memory";
}

TEST(Picture, AGlyphCellInItsColoursAndNothingAroundIt) {
    pc::Frame frame = BlankFrame();
    Put(frame, 3, 10, 'A', 0x1E);  // yellow on blue
    const Picture picture = Drawn(frame);
    EXPECT_EQ(CellPixels(picture, 3, 10, kDefaultColours[14], kDefaultColours[1]), ExpectedCell('A', false));
    EXPECT_NE(CellPixels(picture, 3, 10, kDefaultColours[14], kDefaultColours[1]), ExpectedCell(' ', false));
    for (const auto& [row, column] : {std::pair{2, 10}, {4, 10}, {3, 9}, {3, 11}})
        EXPECT_EQ(CellPixels(picture, row, column, kDefaultColours[7], kDefaultColours[0]), ExpectedCell(' ', false))
            << "row " << row << " column " << column;
}

TEST(Picture, TheNinthColumnRepeatsTheEighthOnlyForTheLineDrawingCodes) {
    struct Case {
        std::uint8_t character;
        bool repeats;
    } cases[] = {
        {0xC4, true},  {0xCD, true},  {0xC0, true},  {0xDB, true}, {0xDF, true},  // box drawing and blocks
        {'M', false},  {'W', false},  {0xB2, false}, {0x14, false},  // letters, a shade, a symbol
    };
    for (const Case& c : cases) {
        int eighthSet = 0;
        for (int y = 0; y < kCellHeight; ++y) eighthSet += GlyphBit(c.character, y, 7);
        ASSERT_GT(eighthSet, 0) << "code " << int(c.character) << " must reach the eighth column to tell";
        pc::Frame frame = BlankFrame();
        Put(frame, 12, 40, c.character, 0x4F);  // white on red
        EXPECT_EQ(CellPixels(Drawn(frame), 12, 40, kDefaultColours[15], kDefaultColours[4]),
                  ExpectedCell(c.character, c.repeats))
            << "code " << int(c.character);
    }
}

TEST(Picture, BlinkingCharactersShowSixteenFramesAndHideSixteen) {
    struct Case {
        std::uint64_t frameNumber;
        bool shown;
    } cases[] = {{0, true}, {15, true}, {16, false}, {31, false}, {32, true}, {47, true}, {48, false}, {1000, true}};
    for (const Case& c : cases) {
        pc::Frame frame = BlankFrame();
        frame.number = c.frameNumber;
        Put(frame, 0, 0, 'B', 0x9F);   // blinking white on blue
        Put(frame, 0, 1, 'B', 0x1F);   // the same, steady
        Put(frame, 0, 2, 'B', 0xE1);   // blinking blue on brown: bit 7 is no bright background
        const Picture picture = Drawn(frame);
        const pc::Rgb white = kDefaultColours[15], blue = kDefaultColours[1], brown = kDefaultColours[6];
        EXPECT_EQ(CellPixels(picture, 0, 0, white, blue), ExpectedCell('B', false, c.shown)) << "frame " << c.frameNumber;
        EXPECT_EQ(CellPixels(picture, 0, 1, white, blue), ExpectedCell('B', false)) << "frame " << c.frameNumber;
        EXPECT_EQ(CellPixels(picture, 0, 2, blue, brown), ExpectedCell('B', false, c.shown)) << "frame " << c.frameNumber;
    }
}

TEST(Picture, TheCursorDrawsTheScanLinesOfItsShapeWord) {
    struct Case {
        std::uint16_t shape;
        std::optional<pc::CursorLines> lines;
    } cases[] = {
        {0x0607, pc::CursorLines{13, 14}},  // the BIOS default, scaled from the CGA's cell
        {0x0506, pc::CursorLines{13, 14}},  // the program's low bar
        {0x0007, pc::CursorLines{0, 15}},   // a CGA full block
        {0x0407, pc::CursorLines{8, 15}},   // a CGA lower half
        {0x0307, pc::CursorLines{8, 15}},
        {0x0207, pc::CursorLines{2, 15}},
        {0x0105, pc::CursorLines{1, 15}},
        {0x0F0F, pc::CursorLines{14, 14}},  // one line keeps its height, at the bottom
        {0x0003, pc::CursorLines{0, 3}},    // ends in the top four lines: as given
        {0x0C0D, pc::CursorLines{13, 14}},
        {0x4C4D, pc::CursorLines{12, 13}},  // bit 6 set: not scaled
        {0x2607, std::nullopt},                 // the program's hidden cursor
        {0x2000, std::nullopt},
        {0x0706, std::nullopt},                 // starts below its end
    };
    for (const Case& c : cases) {
        pc::Frame frame = BlankFrame();
        Put(frame, 7, 20, 'x', 0x1E);
        frame.cursorRow = 7;
        frame.cursorColumn = 20;
        frame.cursorShape = c.shape;
        frame.cursorVisible = pc::CursorState{20, 7, c.shape}.Visible();
        EXPECT_EQ(CellPixels(Drawn(frame), 7, 20, kDefaultColours[14], kDefaultColours[1]),
                  ExpectedCell('x', false, true, c.lines))
            << "shape " << std::hex << c.shape;
    }
}

TEST(Picture, TheCursorBlinksEightFramesOnAndEightOff) {
    for (std::uint64_t number : {0, 7, 8, 15, 16, 24}) {
        pc::Frame frame = BlankFrame();
        frame.number = number;
        frame.cursorRow = 24;
        frame.cursorColumn = 79;
        frame.cursorShape = 0x0506;
        frame.cursorVisible = true;
        const bool on = number % 16 < 8;
        EXPECT_EQ(CellPixels(Drawn(frame), 24, 79, kDefaultColours[7], kDefaultColours[0]),
                  ExpectedCell(' ', false, true, on ? std::optional(pc::CursorLines{13, 14}) : std::nullopt))
            << "frame " << number;
    }
}

TEST(Picture, TheCursorIsDrawnOnABlinkingCharacterInItsForeground) {
    pc::Frame frame = BlankFrame();
    frame.number = 16;  // the character blinked off, the cursor on
    Put(frame, 5, 5, 'q', 0x9E);
    frame.cursorRow = 5;
    frame.cursorColumn = 5;
    frame.cursorShape = 0x0007;
    frame.cursorVisible = true;
    EXPECT_EQ(CellPixels(Drawn(frame), 5, 5, kDefaultColours[14], kDefaultColours[1]),
              ExpectedCell('q', false, false, pc::CursorLines{0, 15}));
}

// One decoder serves the frame's visibility and the picture's scan lines: a
// cursor that starts below its end shows nowhere.
TEST(CursorShape, StartBelowEndShowsNothingAnywhere) {
    for (std::uint16_t shape : {0x0702, 0x0700, 0x0F0E}) {
        EXPECT_EQ(pc::CursorScanLines(shape), std::nullopt) << std::hex << shape;
        EXPECT_FALSE((pc::CursorState{0, 0, shape}.Visible())) << std::hex << shape;
    }
}

// A range of scan lines in the colours of their own lines, even when a colour
// changed above the range; the lines outside it stay as they were.
TEST(Picture, DrawingARangeOfLinesTouchesThoseLinesOnly) {
    pc::Frame frame = BlankFrame();
    for (int column = 0; column < pc::kScreenColumns; ++column) Put(frame, 6, column, 0xDB, 0x01);
    frame.colourChanges.push_back({90, 1, {50, 60, 70}});
    Picture picture;
    picture.pixels.assign(picture.pixels.size(), pixels::PackPixel({1, 1, 1}));
    pixels::DrawLines(frame, picture, {100, 104});
    for (int y = 0; y < Picture::kHeight; ++y) {
        const bool drawn = y >= 100 && y < 104;
        const pc::Rgb expected = drawn ? pc::Rgb{50, 60, 70} : pc::Rgb{1, 1, 1};
        EXPECT_EQ(picture.At(300, y), expected) << "line " << y;
    }
}
