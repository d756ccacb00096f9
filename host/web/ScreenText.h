#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/Frame.h"

// The screen's text for the page's screen readers: the picture on the canvas
// is no text to them.
namespace web {

// The character of each of the 80x25 cells, row by row, without attributes.
using ScreenCharacters = std::array<std::uint8_t, pc::kScreenColumns * pc::kScreenRows>;

ScreenCharacters CharactersOf(const pc::Frame& frame);

// The 25 rows in UTF-8, each character as the glyph code page 437 draws for
// it, so that a row is always 80 characters; the rows are joined by '\n'.
std::string ScreenTextUtf8(const ScreenCharacters& characters);

}  // namespace web
