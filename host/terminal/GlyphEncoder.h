#pragma once

#include <cstdint>
#include <string>

namespace terminal {

// How a code page 437 glyph is told to a terminal. The renderer's own is
// UTF-8 (pc::Cp437Utf8); a terminal of code page 437 bytes has another.
class GlyphEncoder {
public:
    virtual ~GlyphEncoder() = default;
    // Appends what makes the terminal show `glyph` in the cell at its cursor, one cell on.
    virtual void Append(std::string& out, std::uint8_t glyph) const = 0;
};

}  // namespace terminal
