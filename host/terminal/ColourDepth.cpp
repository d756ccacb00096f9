/*
 * Picks a colour depth from three strings, any of which may be null, and turns that choice into an
 * encoder. An override is matched against the names ColourDepthName gives, so reading and naming a
 * depth stay in step. ColourRestoreFor goes through MakeColourEncoder as well, so the restore text
 * comes from the encoder the depth selects.
 */
#include "host/terminal/ColourDepth.h"

#include <stdexcept>
#include <string>

#include "host/terminal/ConsolePalette.h"
#include "host/terminal/XtermColours.h"

namespace terminal {

std::string_view ColourDepthName(ColourDepth depth) {
    switch (depth) {
        case ColourDepth::TrueColour: return "truecolor";
        case ColourDepth::Palette256: return "256";
        case ColourDepth::LinuxConsole: return "linux";
    }
    return "?";
}

ColourDepth ChooseColourDepth(const char* override, const char* colorTerm, const char* term) {
    // An empty override counts as unset. Any other must match a name exactly: "256" is taken,
    // "TRUECOLOR" throws.
    if (override && *override) {
        const std::string_view value = override;
        for (ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Palette256, ColourDepth::LinuxConsole})
            if (value == ColourDepthName(depth)) return depth;
        throw std::invalid_argument("SMIAPP_COLOR must be truecolor, 256 or linux, not \"" +
                                    std::string(value) + "\"");
    }
    // The console's terminfo entries are all named linux, linux-16color, linux-c, ...
    if (term && std::string_view(term).starts_with("linux")) return ColourDepth::LinuxConsole;
    const std::string_view colours = colorTerm ? colorTerm : "";
    return colours == "truecolor" || colours == "24bit" ? ColourDepth::TrueColour
                                                        : ColourDepth::Palette256;
}

std::unique_ptr<ColourEncoder> MakeColourEncoder(ColourDepth depth) {
    switch (depth) {
        case ColourDepth::Palette256: return MakePalette256Encoder();
        case ColourDepth::LinuxConsole: return MakeLinuxConsoleEncoder();
        case ColourDepth::TrueColour: break;
    }
    return MakeTrueColourEncoder();
}

// The encoder is gone once this returns, so Restore must give a view of text that outlives it, as
// the Linux console's constant does.
std::string_view ColourRestoreFor(ColourDepth depth) { return MakeColourEncoder(depth)->Restore(); }

}  // namespace terminal
