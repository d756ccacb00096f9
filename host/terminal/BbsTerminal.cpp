/*
 * Recognises BBS terminals by type name, supplies the mode strings for entering and leaving, and
 * pairs the 16-colour encoder with the code page 437 glyph encoder in one renderer.
 */
#include "host/terminal/BbsTerminal.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "host/terminal/AnsiBbsColours.h"
#include "host/terminal/Cp437Glyphs.h"

namespace terminal {

namespace {

constexpr std::array<std::string_view, 5> kBbsTerminalTypes = {"syncterm", "ansi-bbs", "pcansi", "cterm", "ansi"};
constexpr std::string_view kDoorwayOn = "\x1b[=255h", kDoorwayOff = "\x1b[=255l";

}  // namespace

bool NamesBbsTerminal(std::string_view term) {
    std::string lower(term);
    // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
    // allow.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(std::uint8_t(c))); });
    return std::find(kBbsTerminalTypes.begin(), kBbsTerminalTypes.end(), lower) != kBbsTerminalTypes.end();
}

std::string BbsModesOn(bool doorway) {
    std::string modes = "\x1b[?33h\x1b[?7l";
    if (doorway) modes += kDoorwayOn;
    return modes;
}

std::string BbsModesOff(bool doorway) {
    std::string modes = doorway ? std::string(kDoorwayOff) : std::string();
    // Attributes are reset before the clear, as some terminals erase with the current background.
    return modes + "\x1b[?33l\x1b[0m\x1b[2J\x1b[H";
}

FrameRenderer MakeBbsRenderer(bool doorway) {
    return FrameRenderer(MakeAnsiBbsColourEncoder(), MakeCp437GlyphEncoder(doorway));
}

}  // namespace terminal
