#pragma once

#include <cstdint>
#include <string>

#include "pc/Frame.h"

namespace terminal {

// How many colours the terminal is told to draw with.
enum class ColourDepth { TrueColour, Palette256 };

// SMIAPP_COLOR (truecolor or 256) if set, else 24-bit where COLORTERM says the
// terminal has it, else the 256 colours every terminal has. Either may be null.
// Throws std::invalid_argument for an override it does not know.
ColourDepth ChooseColourDepth(const char* override, const char* colorTerm);

// A colour as the terminal is told it: 0xRRGGBB, or an index of the 256.
using TerminalColour = std::uint32_t;

TerminalColour EncodeColour(pc::Rgb rgb, ColourDepth depth);

// Appends the SGR parameters that set one side of the pen ("38;2;r;g;b", "48;5;n").
void AppendColourParameters(std::string& out, ColourDepth depth, bool background,
                            TerminalColour colour);

}  // namespace terminal
