#pragma once

#include <string_view>

#include <array>
#include <cstdint>
#include <string>

#include "pc/Frame.h"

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

// A colour as the terminal is told it: 0xRRGGBB, or an index of the 256, or
// of the Linux console's 16.
using TerminalColour = std::uint32_t;

// For the Linux console, the nearest of its default 16; the renderer goes by
// the palette it has set instead (host/terminal/ConsolePalette.h).
TerminalColour EncodeColour(pc::Rgb rgb, ColourDepth depth);

// One row's 16 text colours as the terminal is told them, as foregrounds and,
// the first 8, as backgrounds.
struct TerminalRowColours {
    std::array<TerminalColour, 16> foreground{};
    std::array<TerminalColour, 8> background{};
};

// Appends the SGR parameters that set one side of the pen ("38;2;r;g;b",
// "48;5;n", "1;34"), `from` being what that side was (anything else when unknown).
void AppendColourParameters(std::string& out, ColourDepth depth, bool background,
                            TerminalColour colour, TerminalColour from = ~TerminalColour(0));

// How far apart two colours look: weighted by how the eye sees red, green and
// blue ("redmean"), in units only good for comparing.
int ColourDistance(pc::Rgb a, pc::Rgb b);

}  // namespace terminal
