#pragma once

#include <array>
#include <cstdint>

namespace pixels {

inline constexpr int kGlyphRows = 16;
inline constexpr int kGlyphCount = 256;

// One byte a scan line, the leftmost of the 8 pixels in the top bit.
using Glyph = std::array<std::uint8_t, kGlyphRows>;

// The VGA's 8x16 glyphs in code page 437 order, from Debian's console-data
// font default8x16, turned into this table at build time.
extern const std::array<Glyph, kGlyphCount> kConsoleFont;

}  // namespace pixels
