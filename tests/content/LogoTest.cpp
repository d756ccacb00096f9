/*
 * Checks the crunched logo image against the text picture it comes from, and the parser of that
 * text against faulty input. The image is judged in two ways: decoded by UncrunchImage into a
 * screen buffer and compared cell by cell, and walked code by code by Outline, which shares
 * nothing with the decoder. The second way shows what a finished screen can hide, such as a row
 * that runs over into the next. Screen buffers hold a character byte and an attribute byte for
 * each cell, and rows and columns count from 1.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "content/LogoImage.h"
#include "screen/Uncrunch.h"
#include "tools/LogoSource.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// A full screen of 80 × 25 cells at two bytes each, 4000 bytes, with the same character and
// attribute in every cell.
std::vector<std::uint8_t> Screen(std::uint8_t character, std::uint8_t attribute) {
    std::vector<std::uint8_t> screen(kColumns * kRows * 2);
    for (std::size_t i = 0; i < screen.size(); i += 2) {
        screen[i] = character;
        screen[i + 1] = attribute;
    }
    return screen;
}

std::uint8_t CharacterAt(const std::vector<std::uint8_t>& screen, int row, int column) {
    // Row 2, column 3 is cell 82 counted from 0, so its character is byte 164 and its attribute
    // byte 165.
    return screen[std::size_t(((row - 1) * kColumns + column - 1) * 2)];
}

std::uint8_t AttributeAt(const std::vector<std::uint8_t>& screen, int row, int column) {
    return screen[std::size_t(((row - 1) * kColumns + column - 1) * 2 + 1)];
}

logo::Picture SourcePicture() {
    return logo::ParseLogoSource(logo::ReadTextFile(SMIAPP_SOURCE_DIR "/content/logo.txt"));
}

// What the image's codes do, by kind, and where its cells fall on their rows:
// the limits of the image itself, apart from any decoder.
struct ImageOutline {
    int foregroundCodes = 0, backgroundCodes = 0, newRows = 0, blankRuns = 0, characterRuns = 0,
        literals = 0, otherCodes = 0;
    int widestRow = 0;           // cells from the start of a row to its last cell
    // Stays false for an image that draws no cell.
    bool coloursFirst = false;   // foreground and background set before the first cell
    // Turns false when the image stops before the last operand of a run.
    bool endsOnACode = true;
};

// Reads each code with its operands once, in order, without drawing. Only a new-row code sets the
// row's cell count back to 0, so a row of more than 80 cells shows up in widestRow instead of
// wrapping.
ImageOutline Outline(const std::uint8_t* image, std::size_t length) {
    ImageOutline outline;
    int cellsInRow = 0;
    bool cellWritten = false;
    auto cells = [&](int count) {
        // Decided once, at the first cell; colour codes that come later cannot change it.
        if (!cellWritten)
            outline.coloursFirst = outline.foregroundCodes > 0 && outline.backgroundCodes > 0;
        cellWritten = true;
        cellsInRow += count;
        outline.widestRow = std::max(outline.widestRow, cellsInRow);
    };
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t code = image[i];
        if (code < 0x10) {
            ++outline.foregroundCodes;
        } else if (code < 0x18) {
            ++outline.backgroundCodes;
        } else if (code == 0x18) {
            ++outline.newRows;
            cellsInRow = 0;
        } else if (code == 0x19 || code == 0x1A) {
            const std::size_t operands = code == 0x19 ? 1 : 2;
            // The last operand must lie inside the image. With a length of 10, a character run at
            // 7 has its operands at 8 and 9, while one at 8 would need byte 10 and ends the walk.
            if (i + operands >= length) {
                outline.endsOnACode = false;
                break;
            }
            ++(code == 0x19 ? outline.blankRuns : outline.characterRuns);
            // The count byte is one less than the number of cells: 0 draws one cell and 79 a full
            // row.
            cells(image[i + 1] + 1);
            // Passes over the operands, which would otherwise be counted as codes themselves.
            i += operands;
        } else if (code < 0x20) {
            ++outline.otherCodes;
        } else {
            ++outline.literals;
            cells(1);
        }
    }
    return outline;
}

}  // namespace

TEST(Logo, DecodesToItsSourcePicture) {
    const logo::Picture picture = SourcePicture();
    ASSERT_FALSE(picture.rows.empty());
    std::vector<std::uint8_t> screen = Screen(' ', 0x07);  // as ClearScreen leaves it
    // Cells that the image skips keep the space and the 0x07 from above, and so pass as blanks.
    UncrunchImage(LogoImage, screen, LogoImageLength);

    int drawn = 0;
    for (int row = 1; row <= int(picture.rows.size()); ++row)
        for (int column = 1; column <= kColumns; ++column) {
            const logo::Cell& cell = picture.rows[std::size_t(row - 1)][std::size_t(column - 1)];
            const std::uint8_t character = CharacterAt(screen, row, column);
            const std::uint8_t attribute = AttributeAt(screen, row, column);
            SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
            if (cell.Blank()) {
                // Any foreground will do for a blank, as long as it shows black.
                EXPECT_EQ(character, ' ');
                // The upper four bits hold the background, so 0x07 passes, while a blank in 0x38
                // would show as a coloured cell.
                EXPECT_EQ(attribute & 0xF0, 0);
            } else {
                // Counted so that a picture of nothing but blanks cannot pass without one real
                // comparison.
                ++drawn;
                EXPECT_EQ(character, cell.character);
                EXPECT_EQ(attribute, cell.attribute);
            }
        }
    EXPECT_GT(drawn, 0);
}

TEST(Logo, KeepsToItsRowsColumnsAndColours) {
    // Fills the screen before decoding, so that cells the image never writes can be told from
    // drawn ones. It is outside the characters allowed below.
    constexpr std::uint8_t kUntouched = 0xF9;
    std::vector<std::uint8_t> screen = Screen(kUntouched, kUntouched);
    UncrunchImage(LogoImage, screen, LogoImageLength);

    // The picture has at most 23 rows, so the last two rows of the screen must stay as they were.
    for (int row = 24; row <= 25; ++row)
        for (int column = 1; column <= kColumns; ++column)
            ASSERT_EQ(CharacterAt(screen, row, column), kUntouched) << "row " << row;
    const std::set<std::uint8_t> shades = {0xB0, 0xB1, 0xB2};
    const std::set<std::uint8_t> blocks = {0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xB0, 0xB1, 0xB2};
    std::set<std::uint8_t> attributes;
    bool textSeen = false;
    for (int row = 1; row <= 23; ++row)
        for (int column = 1; column <= kColumns; ++column) {
            const std::uint8_t character = CharacterAt(screen, row, column);
            const std::uint8_t attribute = AttributeAt(screen, row, column);
            if (character == kUntouched) continue;
            SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
            EXPECT_TRUE(blocks.contains(character) || (character >= 0x20 && character < 0x7F));
            textSeen |= (character >= 'a' && character <= 'z');
            // The one attribute with a coloured background is kept for the shading characters.
            if (attribute == 0x38) {
                EXPECT_TRUE(shades.contains(character));
            }
            // The foreground of a space is invisible and may be anything, so spaces do not count
            // among the colours used.
            if (character != ' ') attributes.insert(attribute);
        }
    // An exact match: a colour that is missing fails just as an extra one does.
    EXPECT_EQ(attributes, (std::set<std::uint8_t>{0x0F, 0x08, 0x04, 0x38}));
    EXPECT_TRUE(textSeen);

    const ImageOutline outline = Outline(LogoImage, LogoImageLength);
    EXPECT_TRUE(outline.endsOnACode);
    EXPECT_TRUE(outline.coloursFirst);
    EXPECT_LE(outline.widestRow, kColumns) << "a row spills into the next";
}

// The encoder uses every code that suits a picture; blink and the codes without
// effect have no place in one.
TEST(Logo, IsCrunchedWithEveryKindOfCodeItNeeds) {
    const ImageOutline outline = Outline(LogoImage, LogoImageLength);
    EXPECT_GT(outline.foregroundCodes, 0);
    EXPECT_GT(outline.backgroundCodes, 0);
    EXPECT_GT(outline.newRows, 0);
    EXPECT_GT(outline.blankRuns, 0);
    EXPECT_GT(outline.characterRuns, 0);
    EXPECT_GT(outline.literals, 0);
    // Counts the codes 0x1B to 0x1F, the only ones that Outline puts in no other group.
    EXPECT_EQ(outline.otherCodes, 0);
}

TEST(LogoSource, FaultsAreReportedByLineAndColumn) {
    std::string tall = "[picture]\n";
    for (int row = 0; row < 24; ++row) tall += "A\n";
    const struct {
        std::string source;
        const char* message;
    } faults[] = {
        {"[picture]\nAB\n[colours]\nW\n", "line 4, column 2: no colour under a drawn cell"},
        {"[picture]\nA B\n[colours]\nWWW\n", "line 4, column 2: a colour under a blank cell"},
        {"[picture]\nA\n[colours]\nx\n", "line 4, column 1: not a colour letter"},
        {"[picture]\n\xE2\x95\xB3\n[colours]\nW\n", "line 2, column 1: a character the logo cannot draw"},
        {"[picture]\n" + std::string(81, 'A') + "\n[colours]\n", "line 2, column 81: past column 80"},
        {tall + "[colours]\n", "line 25: the picture has more than 23 rows"},
        {"A\n[picture]\n[colours]\n", "line 1: text before [picture]"},
        {"[picture]\nA\n", "no [colours]"},
    };
    // Each source has to be refused with a runtime_error. Reaching the line after the parse means
    // it was accepted, which is a failure too. The message is searched for its expected part, so
    // it may carry more text around it.
    for (const auto& fault : faults) {
        try {
            logo::ParseLogoSource(fault.source);
            ADD_FAILURE() << "accepted: " << fault.source;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(fault.message), std::string::npos)
                << error.what();
        }
    }
}
