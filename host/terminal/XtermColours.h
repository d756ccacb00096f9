#pragma once

#include <memory>

#include "host/terminal/ColourEncoder.h"

// The colours of xterm's SGR extensions, which nearly every terminal has:
// 24-bit (38;2;r;g;b) and the 256 (38;5;n).
namespace terminal {

std::unique_ptr<ColourEncoder> MakeTrueColourEncoder();

// Each colour the nearest of the 6x6x6 cube and the 24 greys.
std::unique_ptr<ColourEncoder> MakePalette256Encoder();

}  // namespace terminal
