#pragma once

#include <array>

#include "screen/ShortText.h"

// The rows of the credits screen from row 1 down; an empty text is an empty row.
inline constexpr int kCreditsRows = 11;
extern const std::array<ShortText, kCreditsRows> CreditsText;
