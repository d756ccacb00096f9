#include "host/terminal/Cp437Glyphs.h"

#include <array>

namespace terminal {

namespace {

// For 0x01-0x1F: the faces, suits, notes, arrows and marks, each as a letter,
// a sign or a block that reads the same at a glance.
constexpr std::array<std::uint8_t, 0x20> kNearest = {
    ' ',   // 00 blank
    'o',   // 01 white face
    0xEA,  // 02 black face: omega, round and dark
    'v',   // 03 heart
    0xFE,  // 04 diamond: small square
    '*',   // 05 club
    '*',   // 06 spade
    0xF9,  // 07 bullet: bullet operator
    0xDB,  // 08 inverse bullet: full block
    'o',   // 09 circle
    0xDB,  // 0A inverse circle: full block
    'o',   // 0B male sign
    '+',   // 0C female sign
    'd',   // 0D note
    'd',   // 0E two notes
    '*',   // 0F sun
    '>',   // 10 right pointer
    '<',   // 11 left pointer
    0xB3,  // 12 up-down arrow: vertical line
    '!',   // 13 double exclamation
    0xE3,  // 14 pilcrow: pi, the nearest tall mark
    0xF5,  // 15 section sign: the integral's lower half, a hook like it
    0xDC,  // 16 black rectangle: lower half block
    0xB3,  // 17 up-down arrow with base: vertical line
    '^',   // 18 up arrow
    'v',   // 19 down arrow
    '>',   // 1A right arrow
    '<',   // 1B left arrow
    0xC0,  // 1C right angle: box corner
    0xC4,  // 1D left-right arrow: horizontal line
    '^',   // 1E up triangle
    'v',   // 1F down triangle
};

constexpr std::uint8_t kHouse = '^';  // 7F

class Cp437GlyphEncoder final : public GlyphEncoder {
public:
    explicit Cp437GlyphEncoder(bool doorway) : doorway_(doorway) {}

    void Append(std::string& out, std::uint8_t glyph) const override {
        if (!IsControlCode(glyph)) {
            out += char(glyph);
        } else if (doorway_) {
            out += '\0';
            out += char(glyph);
        } else {
            out += char(NearestPrintableGlyph(glyph));
        }
    }

private:
    bool doorway_;
};

}  // namespace

std::uint8_t NearestPrintableGlyph(std::uint8_t control) { return control == 0x7F ? kHouse : kNearest[control & 0x1F]; }

std::unique_ptr<GlyphEncoder> MakeCp437GlyphEncoder(bool doorway) {
    return std::make_unique<Cp437GlyphEncoder>(doorway);
}

}  // namespace terminal
