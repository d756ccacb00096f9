#pragma once

#include <cstdint>

#include "screen/ShortText.h"
#include "screen/TextColour.h"

// Edits a one-line answer in place, in a band of maxLength shade cells from
// (column, row), until Enter or Escape. Escape also writes "You pressed escape!"
// on the row below; the answer keeps what was typed either way.
void EditTextField(ShortText& answer, std::uint8_t column, std::uint8_t row,
                   TextColour fieldColour, TextColour textColour, std::uint8_t maxLength);
