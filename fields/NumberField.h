#pragma once

#include <cstdint>

#include "screen/TextColour.h"

// Steps a whole number in place between 0 and maximum (1 to 32767) until Enter:
// Up, '+', '=' add 1, Down and '-' take 1, PgUp and Alt '=' add 100, PgDn and
// Alt '-' take 100. A step out of range beeps and stops at the limit. The field
// is as wide as the maximum has digits, with a key hint after it.
void EditNumberField(std::int16_t& value, std::int16_t maximum, std::int16_t initial,
                     std::uint8_t column, std::uint8_t row, TextColour textColour,
                     TextColour fieldColour);
