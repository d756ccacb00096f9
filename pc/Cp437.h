#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

// Code page 437, the character set of the PC's text screen and of every text
// the program keeps. Each of the 256 codes stands for the glyph the screen
// shows for it, control codes included (1 is a smiling face, 0 a blank).

// The Unicode code point of the glyph of a code page 437 byte.
char32_t Cp437CodePoint(std::uint8_t character);

// The same glyph in UTF-8: one to three bytes. The view stays valid for the
// whole run.
std::string_view Cp437Utf8(std::uint8_t character);

// The other way: the code page 437 byte whose glyph a Unicode code point is,
// if the code page has it. U+0020 is 0x20, though 0x00 shows the same blank.
std::optional<std::uint8_t> Cp437OfCodePoint(char32_t point);

}  // namespace pc
