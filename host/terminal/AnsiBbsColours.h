#pragma once

#include <memory>
#include <string_view>

#include "host/terminal/ColourEncoder.h"

// The 16 ANSI colours of a BBS terminal, as the VGA's text colours: the
// palette entries are set to the DAC's colours with OSC 4 whenever they
// change, so that a fade changes the palette and not the cells, and bright
// backgrounds come with SGR 5 once iCE colours are on (CSI ? 33 h).
namespace terminal {

// OSC 104: the terminal's own palette back.
inline constexpr std::string_view kResetPalette = "\x1b]104\x1b\\";

std::unique_ptr<ColourEncoder> MakeAnsiBbsColourEncoder();

}  // namespace terminal
