/*
 * Draws frames with the Linux console's 16 settable colours. For each frame, PrepareFrame picks a
 * palette by letting the rows vote on each text colour, and returns the escape sequences for the
 * entries that changed. RowColours then maps a row's colours to entries of that same palette, so
 * it has to come after PrepareFrame. The encoder keeps two palettes: the one cells are matched
 * against, and the one the console is believed to hold, which is empty when unknown.
 */
#include "host/terminal/ConsolePalette.h"

#include "pc/Vga.h"

namespace terminal {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::string_view kStringTerminator = "\x1b\\";

void AppendHexByte(std::string& out, std::uint8_t value) {
    out += kHexDigits[value >> 4];
    out += kHexDigits[value & 0x0F];
}

// The colour most rows give text colour `colour`, the topmost on a tie.
pc::Rgb MostRowsColour(const pc::Frame& frame, int colour) {
    const auto& rows = frame.rowColours;
    const pc::Rgb first = rows[0][colour];
    int agreeing = 0;
    // The first row's colour is counted before the full search, so a frame whose rows agree costs
    // one pass for each text colour.
    for (const auto& row : rows) agreeing += row[colour] == first;
    if (agreeing == pc::kScreenRows) return first;  // nearly every frame

    pc::Rgb best = first;
    int bestCount = agreeing;
    for (int candidate = 1; candidate < pc::kScreenRows; ++candidate) {
        int count = 0;
        for (const auto& row : rows) count += row[colour] == rows[candidate][colour];
        // Strictly greater, so a tie keeps the colour found higher up: with counts of 10, 10 and
        // 5, the first stays.
        if (count > bestCount) {
            best = rows[candidate][colour];
            bestCount = count;
        }
    }
    return best;
}

}  // namespace

const ConsolePalette& DefaultConsolePalette() {
    static const ConsolePalette palette = [] {
        const pc::DacTable dac = pc::DefaultTextModeDac();
        ConsolePalette defaults;
        for (int c = 0; c < 16; ++c)
            defaults[ConsoleColourOf(c)] = pc::ToRgb(dac[pc::Vga::DacIndexOfTextColour(c)]);
        return defaults;
    }();
    return palette;
}

ConsolePalette ConsolePaletteOf(const pc::Frame& frame) {
    ConsolePalette palette;
    for (int c = 0; c < 16; ++c) palette[ConsoleColourOf(c)] = MostRowsColour(frame, c);
    return palette;
}

// Starts from entry 0 and replaces it only with a strictly nearer one, so equal distances give the
// lowest entry. The caller's count bounds the search and must not exceed the palette's size.
TerminalColour NearestConsoleColour(pc::Rgb rgb, const ConsolePalette& palette, int count) {
    TerminalColour best = 0;
    for (int entry = 1; entry < count; ++entry)
        if (ColourDistance(rgb, palette[entry]) < ColourDistance(rgb, palette[best])) best = entry;
    return best;
}

// Where rows differ (raster bars), the palette can hold only one of their
// colours; the others are drawn in the nearest colour it holds, which keeps
// every colour the rows agree on exact.
TerminalRowColours ConsoleColoursOfRow(const std::array<pc::Rgb, 16>& row, const ConsolePalette& palette) {
    TerminalRowColours colours;
    for (int c = 0; c < 16; ++c) {
        const TerminalColour own = ConsoleColourOf(c);
        const bool held = palette[own] == row[c];
        colours.foreground[c] = held ? own : NearestConsoleColour(row[c], palette, kConsoleColours);
        // Text colours 0 to 7 map to entries 0 to 7, so a held colour's own entry also works as a
        // background. The fallback searches only those 8, and may therefore choose another entry
        // than the foreground does.
        if (c < kConsoleBackgrounds)
            colours.background[c] = held ? own : NearestConsoleColour(row[c], palette, kConsoleBackgrounds);
    }
    return colours;
}

void AppendConsoleColourParameters(std::string& out, bool background, TerminalColour colour,
                                   TerminalColour from) {
    if (background) {
        out += '4';
        out += char('0' + (colour & 7));
        return;
    }
    const bool bright = colour >= 8;
    // A `from` outside the 16 means the intensity is unknown, so it is written out. Colour 12
    // after 1 gives "1;34", but after 9 just "34"; colour 1 after an unknown one gives "22;31".
    const bool intensityAsItWas = from < kConsoleColours && (from >= 8) == bright;
    if (!intensityAsItWas) out += bright ? "1;" : "22;";
    out += '3';
    out += char('0' + (colour & 7));
}

void AppendPaletteChanges(std::string& out, const std::optional<ConsolePalette>& shown,
                          const ConsolePalette& wanted) {
    bool any = false;
    for (int entry = 0; entry < kConsoleColours; ++entry) {
        if (shown && (*shown)[entry] == wanted[entry]) continue;
        out += "\x1b]P";
        out += kHexDigits[entry];
        AppendHexByte(out, wanted[entry].red);
        AppendHexByte(out, wanted[entry].green);
        AppendHexByte(out, wanted[entry].blue);
        any = true;
    }
    // With no entry changed nothing is appended, not even the terminator: the renderer takes an
    // empty string to mean that colours sent earlier still look the same.
    if (any) out += kStringTerminator;
}

namespace {

class LinuxConsoleEncoder final : public ColourEncoder {
public:
    TerminalColour Encode(pc::Rgb rgb) const override { return NearestConsoleColour(rgb, drawing_, kConsoleColours); }

    std::string PrepareFrame(const pc::Frame& frame) override {
        drawing_ = ConsolePaletteOf(frame);
        std::string changes;
        AppendPaletteChanges(changes, shown_, drawing_);
        // Recorded as shown before anything is sent, so the caller must send the returned bytes or
        // call Forget; otherwise the next frame would leave out entries the console never
        // received.
        shown_ = drawing_;
        return changes;
    }

    // Only the console's side is dropped, so the next PrepareFrame sends all 16 entries. The
    // drawing palette stays usable by Encode and RowColours meanwhile.
    void Forget() override { shown_.reset(); }

    TerminalRowColours RowColours(const std::array<pc::Rgb, 16>& row) const override {
        return ConsoleColoursOfRow(row, drawing_);
    }

    void AppendParameters(std::string& out, bool background, TerminalColour colour,
                          TerminalColour from) const override {
        AppendConsoleColourParameters(out, background, colour, from);
    }

    std::string_view Restore() const override { return kResetConsolePalette; }

private:
    ConsolePalette drawing_ = DefaultConsolePalette();  // what the frame is drawn with
    std::optional<ConsolePalette> shown_;               // what the console holds, if known
};

}  // namespace

std::unique_ptr<ColourEncoder> MakeLinuxConsoleEncoder() { return std::make_unique<LinuxConsoleEncoder>(); }

}  // namespace terminal
