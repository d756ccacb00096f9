#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A console font in the PC Screen Font format, version 1: a 4-byte header
// (magic 36h 04h, mode, bytes per glyph), the glyphs of 8 pixels by one byte a
// row, then, if the mode says so, the Unicode table.
namespace psf {

inline constexpr std::uint8_t kMode512Glyphs = 0x01;
inline constexpr std::uint8_t kModeUnicodeTable = 0x02;

struct Font {
    int height = 0;  // scan lines a glyph, one byte each, the leftmost pixel in the top bit
    std::vector<std::vector<std::uint8_t>> glyphs;
    // For each glyph the single code points it draws; the table's sequences of
    // combining characters are left out.
    std::vector<std::vector<char32_t>> codePoints;

    // The first glyph that draws the code point, or -1.
    int GlyphOf(char32_t codePoint) const;
};

// Throws std::runtime_error saying what is wrong with the bytes.
Font ParseFont(const std::vector<std::uint8_t>& bytes);

// A font file, gzip-compressed or not.
Font ReadFontFile(const std::string& path);

}  // namespace psf
