/*
 * Compares the console's built-in glyph table with the font file, and checks the reader of that
 * file format on small fonts built in memory. The comparison goes from a code to its Unicode
 * character, from there to the font's glyph index, and then matches the scan lines. The in-memory
 * fonts are put together from a header, glyph bytes and an optional table, which the tests then
 * alter or cut short to reach sequences, mode bits and faults.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/pixels/ConsoleFont.h"
#include "pc/Cp437.h"
#include "tools/PsfFont.h"

namespace {

// A PSF 1 font of 8-line glyphs, glyph g filled with the byte g, followed by
// the given Unicode table bytes.
std::vector<std::uint8_t> SmallFont(std::uint8_t mode, std::vector<std::uint16_t> table = {}) {
    std::vector<std::uint8_t> bytes = {0x36, 0x04, mode, 8};
    const int glyphs = (mode & psf::kMode512Glyphs) ? 512 : 256;
    // The fill byte wraps in a font of 512: glyph 300 is filled with 44, the same as glyph 44.
    // Only the first 256 glyphs can be told apart by their lines.
    for (int g = 0; g < glyphs; ++g) bytes.insert(bytes.end(), 8, std::uint8_t(g));
    for (std::uint16_t value : table) {
        // Table values go low byte first: 0x0141 becomes 41 01.
        bytes.push_back(std::uint8_t(value & 0xFF));
        bytes.push_back(std::uint8_t(value >> 8));
    }
    return bytes;
}

// A table where glyph g draws code point 0x100 + g only.
std::vector<std::uint16_t> PlainTable(int glyphs) {
    std::vector<std::uint16_t> table;
    // FFFFh closes each glyph's entry, so an entry here is two values, or four bytes.
    for (int g = 0; g < glyphs; ++g) table.insert(table.end(), {std::uint16_t(0x100 + g), 0xFFFF});
    return table;
}

}  // namespace

TEST(ConsoleFont, EveryCodeDrawsTheFontsGlyphForItsUnicodeCharacter) {
    const psf::Font font = psf::ReadFontFile(SMIAPP_CONSOLE_FONT);
    ASSERT_EQ(font.height, pixels::kGlyphRows);
    for (int code = 0; code < pixels::kGlyphCount; ++code) {
        const char32_t point = pc::Cp437CodePoint(std::uint8_t(code));
        const int glyph = font.GlyphOf(point);
        // Stops the test here, since -1 turned into an index below would reach far outside the
        // glyphs.
        ASSERT_GE(glyph, 0) << "the font has no glyph for U+" << std::hex << int(point) << ", code " << code;
        const std::vector<std::uint8_t> table(pixels::kConsoleFont[code].begin(), pixels::kConsoleFont[code].end());
        EXPECT_EQ(table, font.glyphs[std::size_t(glyph)]) << "code " << code << ", U+" << std::hex << int(point);
    }
}

TEST(ConsoleFont, BlanksAndTheFullBlock) {
    for (std::uint8_t code : {0x00, 0x20, 0xFF})
        for (std::uint8_t bits : pixels::kConsoleFont[code]) EXPECT_EQ(bits, 0) << "code " << int(code);
    for (std::uint8_t bits : pixels::kConsoleFont[0xDB]) EXPECT_EQ(bits, 0xFF);
}

TEST(PsfFont, ReadsGlyphsAndTheSingleCodePointsOfTheUnicodeTable) {
    std::vector<std::uint16_t> table = PlainTable(256);
    // Glyph 0 also draws U+0041 and, after FFFEh, a sequence: A with a combining acute.
    table.erase(table.begin() + 1);
    // The erase took away the FFFFh that closed glyph 0's entry, so this continues the entry after
    // 0x100 and closes it again: 0100 0041 FFFE 0041 0301 FFFF. Glyph 1's entry follows unchanged.
    table.insert(table.begin() + 1, {0x0041, 0xFFFE, 0x0041, 0x0301, 0xFFFF});
    const psf::Font font = psf::ParseFont(SmallFont(psf::kModeUnicodeTable, table));
    ASSERT_EQ(font.glyphs.size(), 256u);
    EXPECT_EQ(font.height, 8);
    EXPECT_EQ(font.glyphs[200], std::vector<std::uint8_t>(8, 200));
    EXPECT_EQ(font.codePoints[0], (std::vector<char32_t>{0x100, 0x41}));
    EXPECT_EQ(font.GlyphOf(0x41), 0);
    EXPECT_EQ(font.GlyphOf(0x301), -1) << "a code point inside a sequence draws nothing on its own";
    EXPECT_EQ(font.GlyphOf(0x100 + 255), 255);
    EXPECT_EQ(font.GlyphOf(0x100 + 256), -1);
}

TEST(PsfFont, ModeBitsForFiveHundredTwelveGlyphsAndNoTable) {
    const psf::Font big = psf::ParseFont(SmallFont(psf::kMode512Glyphs | psf::kModeUnicodeTable, PlainTable(512)));
    EXPECT_EQ(big.glyphs.size(), 512u);
    EXPECT_EQ(big.GlyphOf(0x100 + 511), 511);
    const psf::Font bare = psf::ParseFont(SmallFont(0));
    EXPECT_EQ(bare.glyphs.size(), 256u);
    // Without the table bit no code point leads to a glyph, not even 0x100, which the plain table
    // gives to glyph 0.
    EXPECT_EQ(bare.GlyphOf(0x100), -1);
}

TEST(PsfFont, FaultsAreNamed) {
    std::vector<std::uint8_t> truncatedGlyphs = SmallFont(0);
    // Four header bytes and 255 whole glyphs: just the last glyph is missing.
    truncatedGlyphs.resize(4 + 255 * 8);
    std::vector<std::uint8_t> truncatedTable = SmallFont(psf::kModeUnicodeTable, PlainTable(256));
    // The last entry is FF 01 FF FF. Dropping three bytes leaves a lone FF, so the table stops
    // halfway through a value of glyph 255.
    truncatedTable.resize(truncatedTable.size() - 3);
    std::vector<std::uint8_t> psf2 = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0};
    std::vector<std::uint8_t> noLines = {0x36, 0x04, 0, 0};
    const struct Case {
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        {{}, "not a PSF version 1 font"},
        {psf2, "not a PSF version 1 font"},
        {noLines, "no scan lines"},
        {truncatedGlyphs, "ends inside its glyphs"},
        {truncatedTable, "ends inside the entry of glyph 255"},
    };
    for (const Case& c : cases) {
        try {
            psf::ParseFont(c.bytes);
            ADD_FAILURE() << "no fault found; expected: " << c.message;
        } catch (const std::runtime_error& error) {
            // Looks for a part of the message, so the reader may put other words around it.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(PsfFont, AMissingFileIsNamed) {
    try {
        psf::ReadFontFile("/nonexistent/font.psf.gz");
        ADD_FAILURE() << "no fault found";
    } catch (const std::runtime_error& error) {
        // Here the whole message is compared, path included.
        EXPECT_EQ(std::string(error.what()), "cannot open the font /nonexistent/font.psf.gz");
    }
}
