#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/KeyboardLine.h"

// Typed characters as the PC's keys: each the code page 437 character whose
// glyph it is. The same for every host, whatever sends the text.
namespace text {

// The code page 437 character that a typed Unicode character becomes, if the
// program can take it as a key: none for characters the code page lacks or
// keeps below 0x20 or at 0x7F (their glyphs would read as control keys).
std::optional<std::uint8_t> TypedCp437(char32_t point);

// The key of a typed character, if TypedCp437 has one.
std::optional<pc::KeyEvent> TypedKey(char32_t point);

// The keys of typed text in UTF-8, in order (see host/text/Utf8.h for what
// is no character).
std::vector<pc::KeyEvent> TypedTextKeys(std::string_view utf8);

}  // namespace text
