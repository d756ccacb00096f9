#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/ColourEncoder.h"
#include "pc/Frame.h"

namespace terminal {

// The Linux console's 16 colours, by its own numbers: the SGR order (black,
// red, green, brown, blue, magenta, cyan, white, then the bright ones). Each
// is set with ESC ] P and changes at once every cell drawn in it, as a DAC
// entry does on the VGA. A background can be one of the first 8 only.
inline constexpr int kConsoleColours = 16;
inline constexpr int kConsoleBackgrounds = 8;
using ConsolePalette = std::array<pc::Rgb, kConsoleColours>;

// The console colour that stands for a VGA text colour: the two orders have
// red and blue, and brown and cyan, swapped.
constexpr TerminalColour ConsoleColourOf(int textColour) {
    constexpr std::array<std::uint8_t, 16> kOrder = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return kOrder[textColour & 0x0F];
}

// What the console shows until a palette is set, and after ESC ] R: the VGA's colours.
const ConsolePalette& DefaultConsolePalette();

// The palette a frame is drawn with: each text colour as most of its rows
// have it, the topmost of those on a tie.
ConsolePalette ConsolePaletteOf(const pc::Frame& frame);

// The entry among the first `count` that looks nearest to `rgb`.
TerminalColour NearestConsoleColour(pc::Rgb rgb, const ConsolePalette& palette, int count);

// A row's text colours as console colours: each its own entry where the
// palette holds the row's colour, else the entry nearest to it.
TerminalRowColours ConsoleColoursOfRow(const std::array<pc::Rgb, 16>& row, const ConsolePalette& palette);

// The SGR parameters that set one side of the pen: "44", "22;31", "1;34" (the
// console draws a bold foreground bright). The intensity is left out where
// `from` already had it.
void AppendConsoleColourParameters(std::string& out, bool background, TerminalColour colour,
                                   TerminalColour from);

// ESC ] P n rrggbb for each entry `shown` does not already hold (all when it is
// not known), then a string terminator. The console ignores the terminator; a
// terminal that reads ESC ] as the start of a string needs it, or it would
// swallow the text that follows.
void AppendPaletteChanges(std::string& out, const std::optional<ConsolePalette>& shown,
                          const ConsolePalette& wanted);

// ESC ] R gives the console back its own palette; the terminator is there for
// the same reason as above.
inline constexpr std::string_view kResetConsolePalette = "\x1b]R\x1b\\";

// The Linux console's colours: each frame's go into the palette, so that a
// fade changes the palette and not the cells; the palette is given back on the
// way out.
std::unique_ptr<ColourEncoder> MakeLinuxConsoleEncoder();

}  // namespace terminal
