#pragma once

#include <cstdint>

// The animated prompt that ends every read-only screen: PAUSE travels round
// three bracketed windows until a key is waiting. The key is left for the
// caller's GetKey(). Returns with the cursor hidden and white on black current.
void ShowPausePrompt(std::uint8_t column, std::uint8_t row);
