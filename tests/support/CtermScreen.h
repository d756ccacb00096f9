#pragma once

// A BBS terminal as CTerm draws, for reading back what a caller is shown: the
// bytes are code page 437, one a cell, decoded with the standard table (in
// doorway mode a NUL makes the next byte a glyph); OSC 4 sets the 16 palette
// entries and OSC 104 resets them; with CSI ? 33 h a blinking cell has a
// bright background. The cells themselves are kept by a real terminal
// emulator (libvterm), fed the same bytes with each glyph in UTF-8.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/Cp437.h"
#include "pc/Frame.h"
#include "pc/Vga.h"
#include "tests/support/TerminalEmulator.h"

class CtermScreen {
public:
    CtermScreen(int columns = 80, int rows = 25) : emulator_(columns, rows) { ResetPalette(); }

    void Feed(std::string_view bytes) {
        std::string utf8;
        for (const char c : bytes) Take(std::uint8_t(c), utf8);
        emulator_.Feed(utf8);
    }

    char32_t Glyph(int row, int column) const { return emulator_.Glyph(row, column); }
    pc::Rgb Foreground(int row, int column) const {
        const VTermScreenCell cell = emulator_.Cell(row, column);
        int index = Index(cell.fg, 7);
        if (cell.attrs.bold && index < 8) index += 8;
        return palette_[index];
    }
    pc::Rgb Background(int row, int column) const {
        const VTermScreenCell cell = emulator_.Cell(row, column);
        int index = Index(cell.bg, 0);
        if (brightBackgrounds_ && cell.attrs.blink && index < 8) index += 8;
        return palette_[index];
    }
    const std::array<pc::Rgb, 16>& Palette() const { return palette_; }
    std::string Dump() const { return emulator_.Dump(); }
    bool Shows(std::u32string_view glyphs) const { return emulator_.Shows(glyphs); }

    // What came that a code page 437 terminal cannot take: bytes of 0x80 and
    // above inside an escape sequence.
    int strayBytes = 0;
    int paletteSettings = 0;  // OSC 4 strings
    bool doorway = false;

private:
    enum class Phase { Ground, Escape, Csi, Osc, OscEscape, Literal };

    static int Index(VTermColor colour, int otherwise) {
        return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16 ? colour.indexed.idx : otherwise;
    }

    void ResetPalette() {
        // VGA text colour c is palette entry ConsoleColour(c): SGR's order.
        constexpr int kVgaOfEntry[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
        const pc::DacTable dac = pc::DefaultTextModeDac();
        for (int entry = 0; entry < 16; ++entry)
            palette_[entry] = pc::ToRgb(dac[pc::Vga::DacIndexOfTextColour(kVgaOfEntry[entry])]);
    }

    void Take(std::uint8_t byte, std::string& out) {
        switch (phase_) {
            case Phase::Ground:
                if (byte == 0x1B) {
                    phase_ = Phase::Escape;
                    sequence_ = "\x1b";
                } else if (byte == 0 && doorway) {
                    phase_ = Phase::Literal;
                } else if (byte >= 0x80) {
                    out += pc::Cp437Utf8(byte);
                } else if (byte != 0) {
                    out += char(byte);
                }
                return;
            case Phase::Literal:
                phase_ = Phase::Ground;
                out += pc::Cp437Utf8(byte);
                return;
            case Phase::Escape:
                sequence_ += char(byte);
                if (byte >= 0x80) ++strayBytes;
                if (byte == '[') {
                    phase_ = Phase::Csi;
                } else if (byte == ']') {
                    phase_ = Phase::Osc;
                } else {
                    phase_ = Phase::Ground;
                    out += sequence_;
                }
                return;
            case Phase::Csi:
                sequence_ += char(byte);
                if (byte >= 0x80) ++strayBytes;
                if (byte >= 0x40 && byte <= 0x7E) {
                    phase_ = Phase::Ground;
                    if (!TakeMode(sequence_)) out += sequence_;
                }
                return;
            case Phase::Osc:
                if (byte == 0x07) return EndString();
                if (byte == 0x1B) {
                    phase_ = Phase::OscEscape;
                    return;
                }
                if (byte >= 0x80) ++strayBytes;
                sequence_ += char(byte);
                return;
            case Phase::OscEscape:
                EndString();
                return;
        }
    }

    bool TakeMode(const std::string& csi) {
        if (csi == "\x1b[?33h" || csi == "\x1b[?33l") {
            brightBackgrounds_ = csi.back() == 'h';
            return true;
        }
        if (csi == "\x1b[=255h" || csi == "\x1b[=255l") {
            doorway = csi.back() == 'h';
            return true;
        }
        return false;
    }

    void EndString() {
        phase_ = Phase::Ground;
        const std::string_view body = std::string_view(sequence_).substr(2);
        if (body == "104") return ResetPalette();
        if (!body.starts_with("4;")) return;
        ++paletteSettings;
        // 4;index;rgb:rr/gg/bb[;index;rgb:...]
        std::string_view rest = body.substr(2);
        while (!rest.empty()) {
            const std::size_t semicolon = rest.find(';');
            const int index = std::stoi(std::string(rest.substr(0, semicolon)));
            rest.remove_prefix(semicolon + 1);
            const std::size_t end = std::min(rest.find(';'), rest.size());
            const std::string colour(rest.substr(0, end));  // rgb:rr/gg/bb
            rest.remove_prefix(std::min(end + 1, rest.size()));
            if (index < 0 || index > 15 || colour.size() != 12 || !colour.starts_with("rgb:")) continue;
            const auto hex = [&](int at) { return std::uint8_t(std::stoi(colour.substr(at, 2), nullptr, 16)); };
            palette_[index] = {hex(4), hex(7), hex(10)};
        }
    }

    TerminalEmulator emulator_;
    std::array<pc::Rgb, 16> palette_{};
    bool brightBackgrounds_ = false;
    Phase phase_ = Phase::Ground;
    std::string sequence_;
};

// Whether `data` holds a glyph of the box, block or arrow kind in UTF-8: each
// is U+2xxx, E2 xx xx.
inline bool HasUtf8Graphics(const std::string& data) {
    for (std::size_t at = 0; at + 2 < data.size(); ++at)
        if (std::uint8_t(data[at]) == 0xE2 && (std::uint8_t(data[at + 1]) & 0xC0) == 0x80 &&
            (std::uint8_t(data[at + 2]) & 0xC0) == 0x80)
            return true;
    return false;
}
