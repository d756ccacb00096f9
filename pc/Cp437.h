#pragma once

#include <cstdint>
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

}  // namespace pc
