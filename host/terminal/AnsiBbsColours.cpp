/*
 * Encodes frames for a terminal with 16 settable colours. PrepareFrame derives a palette from the
 * frame and returns only the entries that differ from those last sent; Encode and RowColours then
 * choose among that palette's entries, so it has to run before them for each frame.
 * AppendParameters turns a chosen entry into SGR parameters, and Restore gives the sequence that
 * resets the palette.
 */
#include "host/terminal/AnsiBbsColours.h"

#include <optional>
#include <string>

#include "host/terminal/ConsolePalette.h"

namespace terminal {

namespace {

using terminal::ConsolePalette;
using terminal::TerminalColour;

constexpr char kHexDigits[] = "0123456789abcdef";

// High digit first, with a leading zero kept: 10 becomes "0a".
void AppendHexByte(std::string& out, std::uint8_t value) {
    out += kHexDigits[value >> 4];
    out += kHexDigits[value & 0x0F];
}

// One OSC 4 with an index and colour for each entry `shown` does not hold.
void AppendPaletteChanges(std::string& out, const std::optional<ConsolePalette>& shown,
                          const ConsolePalette& wanted) {
    bool any = false;
    for (int entry = 0; entry < terminal::kConsoleColours; ++entry) {
        if (shown && (*shown)[entry] == wanted[entry]) continue;
        // Changed entries share one sequence: if only 1 and 4 differ, it holds "4;1;rgb:" and a
        // colour, then ";4;rgb:" and a colour, and one terminator.
        out += any ? ";" : "\x1b]4;";
        out += std::to_string(entry);
        out += ";rgb:";
        AppendHexByte(out, wanted[entry].red);
        out += '/';
        AppendHexByte(out, wanted[entry].green);
        out += '/';
        AppendHexByte(out, wanted[entry].blue);
        any = true;
    }
    if (any) out += "\x1b\\";
}

class AnsiBbsColourEncoder final : public ColourEncoder {
public:
    TerminalColour Encode(pc::Rgb rgb) const override {
        return terminal::NearestConsoleColour(rgb, drawing_, terminal::kConsoleColours);
    }

    std::string PrepareFrame(const pc::Frame& frame) override {
        drawing_ = terminal::ConsolePaletteOf(frame);
        std::string changes;
        AppendPaletteChanges(changes, shown_, drawing_);
        // Counted as shown from here on, so the caller must send the returned bytes or call
        // Forget, after which all 16 entries are sent again.
        shown_ = drawing_;
        return changes;
    }

    void Forget() override { shown_.reset(); }

    // With bright backgrounds every entry can be a background.
    terminal::TerminalRowColours RowColours(const std::array<pc::Rgb, 16>& row) const override {
        terminal::TerminalRowColours colours;
        for (int c = 0; c < 16; ++c) {
            const TerminalColour own = terminal::ConsoleColourOf(c);
            // The text colour's own entry wins on an exact match (text colour 1 is entry 4); a row
            // that departs from the palette gets the nearest entry.
            colours.foreground[c] = drawing_[own] == row[c] ? own : Encode(row[c]);
            if (c < int(colours.background.size())) colours.background[c] = colours.foreground[c];
        }
        return colours;
    }

    // Bold makes a foreground bright and blink a background; each is said
    // only where the side's brightness changes.
    void AppendParameters(std::string& out, bool background, TerminalColour colour,
                          TerminalColour from) const override {
        const bool bright = colour >= 8;
        // A `from` of 16 or more means unknown, so the brightness is then always said. For a
        // foreground going to 12, from 7 gives "1;34", but from 9 just "34".
        const bool asItWas = from < TerminalColour(terminal::kConsoleColours) && (from >= 8) == bright;
        if (!asItWas) out += background ? (bright ? "5;" : "25;") : (bright ? "1;" : "22;");
        out += background ? '4' : '3';
        out += char('0' + (colour & 7));
    }

    std::string_view Restore() const override { return kResetPalette; }

private:
    ConsolePalette drawing_ = terminal::DefaultConsolePalette();
    std::optional<ConsolePalette> shown_;
};

}  // namespace

std::unique_ptr<ColourEncoder> MakeAnsiBbsColourEncoder() {
    return std::make_unique<AnsiBbsColourEncoder>();
}

}  // namespace terminal
