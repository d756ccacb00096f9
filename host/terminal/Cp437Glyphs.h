#pragma once

#include <cstdint>
#include <memory>

#include "host/terminal/GlyphEncoder.h"

// Glyphs for a terminal of code page 437 bytes, one a cell.
namespace terminal {

// The codes such a terminal takes as controls rather than glyphs: 0x01-0x1F and 0x7F.
constexpr bool IsControlCode(std::uint8_t code) { return (code >= 0x01 && code < 0x20) || code == 0x7F; }

// The printable code page 437 glyph that looks nearest to the glyph of a control code.
std::uint8_t NearestPrintableGlyph(std::uint8_t control);

// Each glyph as its byte; those of control codes as NearestPrintableGlyph's,
// or, in doorway mode, exactly: a NUL before the byte says it is a glyph.
std::unique_ptr<GlyphEncoder> MakeCp437GlyphEncoder(bool doorway);

}  // namespace terminal
