#pragma once

#include <cstdint>

#include "screen/ShortText.h"
#include "screen/TextColour.h"

// Writes the text at the cursor, each character in the colour of its class:
// digits and capitals white, small letters light grey, everything else dark
// grey, all on black. Leaves light grey on black current.
void WriteShaded(ShortText text);

TextColour ShadeOf(std::uint8_t character);
