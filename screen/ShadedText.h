#pragma once

#include <cstdint>

#include "screen/ShortText.h"
#include "screen/TextColour.h"

void SetColours(TextColour foreground, TextColour background);

// Writes the text at the cursor, each character in the colour of its class:
// digits and capitals white, small letters light grey, everything else dark
// grey, all on black. Leaves light grey on black current.
void WriteShaded(ShortText text);

// BIOS video service 01h. 0x2607 hides the cursor, 0x0506 shows a low bar.
void SetCursorShape(std::uint16_t shape);

inline constexpr std::uint16_t kHiddenCursor = 0x2607;
inline constexpr std::uint16_t kVisibleCursor = 0x0506;

TextColour ShadeOf(std::uint8_t character);
