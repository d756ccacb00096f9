#pragma once

#include <cstdint>

#include "screen/TextColour.h"

// Both fields stand on a band of light shade cells in the field colour.
inline constexpr std::uint8_t kShadeCell = 0xB0;

// Draws `width` shade cells from (column, row), leaving the cursor after them.
void DrawFieldBand(int column, int row, int width, TextColour fieldColour);
