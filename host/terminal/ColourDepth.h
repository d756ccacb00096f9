#pragma once

#include <memory>
#include <string_view>

#include "host/terminal/ColourEncoder.h"

namespace terminal {

// How many colours the terminal is told to draw with. The Linux console draws
// with its 16 colours and lets their values be set, as the VGA's DAC does.
enum class ColourDepth { TrueColour, Palette256, LinuxConsole };

// SMIAPP_COLOR (truecolor, 256 or linux) if set, else the Linux console's own
// colours where TERM names it, else 24-bit where COLORTERM says the terminal
// has it, else the 256 colours every terminal has. Any may be null. Throws
// std::invalid_argument for an override it does not know.
ColourDepth ChooseColourDepth(const char* override, const char* colorTerm,
                              const char* term = nullptr);

// The depth's name as SMIAPP_COLOR spells it.
std::string_view ColourDepthName(ColourDepth depth);

// The encoder for the depth: the one place that tells the depths apart.
std::unique_ptr<ColourEncoder> MakeColourEncoder(ColourDepth depth);

// What a way out sends, before the modes, to give the terminal back its own
// colours at this depth (the encoder's Restore).
std::string_view ColourRestoreFor(ColourDepth depth);

}  // namespace terminal
