#pragma once

#include <cstdint>

// A text-mode colour number: 0 to 15 for characters, 0 to 7 for backgrounds.
using TextColour = std::uint8_t;

namespace colour {
inline constexpr TextColour Black = 0, Blue = 1, Cyan = 3, Red = 4, LightGrey = 7, DarkGrey = 8,
                            LightCyan = 11, White = 15;
}
