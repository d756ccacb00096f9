/*
 * Converts between code page 437 bytes and Unicode in both directions. Two glyph tables and the
 * ASCII range between them give each byte its code point, and everything else is derived from that
 * one mapping. The UTF-8 forms are built at compile time into a table indexed by byte, while the
 * reverse lookup binary-searches a list sorted on first use.
 */
#include "pc/Cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pc {

namespace {

// 0x00 to 0x1F and 0x7F are drawn as symbols on the PC screen; 0x20 to 0x7E
// are ASCII.
constexpr std::array<char16_t, 32> kLowGlyphs = {
    u' ',     u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// Kept apart because 0x7F falls between the ASCII range and the upper table, which starts at 0x80.
constexpr char16_t kHouse = u'\u2302';  // 0x7F

// Indexed by the byte minus 0x80, eight glyphs to a line, so the order of entries is the mapping
// itself.
constexpr std::array<char16_t, 128> kHighGlyphs = {
    // 0x80: accented letters
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    // 0xB0: shades and box drawing
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    // 0xE0: Greek letters and mathematical signs
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

struct Utf8Glyph {
    std::array<char, 3> bytes{};
    std::uint8_t length = 0;
};

// Three bytes are enough because the glyph tables hold char16_t values, so no point exceeds
// 0xFFFF. U+263A takes the last branch and gives E2 98 BA; U+00E9 takes the middle one and gives
// C3 A9.
constexpr Utf8Glyph EncodeUtf8(char32_t point) {
    Utf8Glyph glyph;
    if (point < 0x80) {
        glyph.bytes[0] = char(point);
        glyph.length = 1;
    } else if (point < 0x800) {
        glyph.bytes[0] = char(0xC0 | (point >> 6));
        glyph.bytes[1] = char(0x80 | (point & 0x3F));
        glyph.length = 2;
    } else {
        glyph.bytes[0] = char(0xE0 | (point >> 12));
        glyph.bytes[1] = char(0x80 | ((point >> 6) & 0x3F));
        glyph.bytes[2] = char(0x80 | (point & 0x3F));
        glyph.length = 3;
    }
    return glyph;
}

constexpr char32_t CodePointOf(std::uint8_t character) {
    if (character < 0x20) return kLowGlyphs[character];
    if (character < 0x7F) return character;
    if (character == 0x7F) return kHouse;
    return kHighGlyphs[character - 0x80];
}

// Static storage is what lets Cp437Utf8 hand out views that last for the whole run.
constexpr std::array<Utf8Glyph, 256> kUtf8 = [] {
    std::array<Utf8Glyph, 256> table{};
    // The counter is an int because a std::uint8_t would wrap to 0 after 255 and the loop would
    // not end.
    for (int c = 0; c < 256; ++c) table[c] = EncodeUtf8(CodePointOf(std::uint8_t(c)));
    return table;
}();

using Glyph = std::pair<char32_t, std::uint8_t>;

// Every code but 0 (whose blank is the space's), sorted by code point.
const std::array<Glyph, 255>& ByCodePoint() {
    static const std::array<Glyph, 255> table = [] {
        std::array<Glyph, 255> glyphs{};
        // Code c sits at c - 1 until the sort. Leaving out code 0 keeps U+0020 unique, so it can
        // only come back as 0x20.
        for (int c = 1; c < 256; ++c) glyphs[c - 1] = {CodePointOf(std::uint8_t(c)), std::uint8_t(c)};
        std::sort(glyphs.begin(), glyphs.end());
        return glyphs;
    }();
    return table;
}

}  // namespace

char32_t Cp437CodePoint(std::uint8_t character) { return CodePointOf(character); }

std::string_view Cp437Utf8(std::uint8_t character) {
    // Bound by reference, since a view into a local copy would dangle on return.
    const Utf8Glyph& glyph = kUtf8[character];
    return {glyph.bytes.data(), glyph.length};
}

std::optional<std::uint8_t> Cp437OfCodePoint(char32_t point) {
    const auto& table = ByCodePoint();
    // Pairs compare by code point first, then byte, so a byte of 0 sorts no later than the entry
    // sought.
    const auto at = std::lower_bound(table.begin(), table.end(), Glyph{point, 0});
    // The search stops at the next larger point when there is no match: U+0100 lands on U+0192 and
    // yields none.
    if (at == table.end() || at->first != point) return std::nullopt;
    return at->second;
}

}  // namespace pc
