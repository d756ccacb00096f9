#pragma once

#include <cstdint>
#include <optional>

namespace terminal {

// The code page 437 character that a typed Unicode character becomes, if the
// program can take it as a key: none for characters the code page lacks or
// keeps below 0x20 (their glyphs would read as control keys) or at 0x7F.
std::optional<std::uint8_t> TypedCp437(char32_t point);

}  // namespace terminal
