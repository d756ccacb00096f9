#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/Frame.h"

namespace terminal {

// A colour as the terminal is told it: 0xRRGGBB, or an index of the 256, or
// of the Linux console's 16.
using TerminalColour = std::uint32_t;

// One row's 16 text colours as the terminal is told them, as foregrounds and,
// the first 8, as backgrounds.
struct TerminalRowColours {
    std::array<TerminalColour, 16> foreground{};
    std::array<TerminalColour, 8> background{};
};

// How far apart two colours look: weighted by how the eye sees red, green and
// blue ("redmean"), in units only good for comparing.
int ColourDistance(pc::Rgb a, pc::Rgb b);

// How the colours of frames are told to a terminal of one colour depth. The
// renderer knows cells and pens; which colours a pen can have, and what sets
// them, is the encoder's. One is chosen for the run (MakeColourEncoder, in
// host/terminal/ColourDepth.h).
class ColourEncoder {
public:
    virtual ~ColourEncoder() = default;

    // A colour alone, in the colours the terminal has now.
    virtual TerminalColour Encode(pc::Rgb rgb) const = 0;

    // Makes the terminal's colours ready for `frame`: the bytes that set them
    // (the Linux console's palette), to be sent before any cell of it. None
    // where there is nothing to set, and then every colour encoded before
    // still looks as it did.
    virtual std::string PrepareFrame(const pc::Frame&) { return {}; }

    // What the terminal's colours are is no longer known: it is drawn afresh.
    virtual void Forget() {}

    // A row's text colours, in the colours the last frame prepared has.
    virtual TerminalRowColours RowColours(const std::array<pc::Rgb, 16>& row) const;

    // Appends the SGR parameters that set one side of the pen ("38;2;r;g;b",
    // "48;5;n", "1;34"), `from` being what that side was (anything else when unknown).
    virtual void AppendParameters(std::string& out, bool background, TerminalColour colour,
                                  TerminalColour from) const = 0;

    // What a way out sends, before the modes, to give the terminal back its
    // own colours.
    virtual std::string_view Restore() const { return {}; }
};

}  // namespace terminal
