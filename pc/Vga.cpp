/*
 * Loads the mode 3 colours and keeps the RGB form of the 16 text colours in step with the DAC.
 */
#include "pc/Vga.h"

namespace pc {

DacTable DefaultTextModeDac() {
    DacTable table{};
    // The 64 EGA colours: index bits r g b R G B from high to low.
    for (int i = 0; i < 64; ++i) {
        // Two bits give the levels 0, 21, 42 and 63: entry 20 (010100) has red 42, green 21 and
        // blue 0.
        auto level = [i](int high, int low) {
            return std::uint8_t(42 * ((i >> high) & 1) + 21 * ((i >> low) & 1));
        };
        table[i] = {level(2, 5), level(1, 4), level(0, 3)};
    }
    return table;
}

Rgb ToRgb(const DacEntry& entry) {
    // Adding v / 16 stretches six bits over the full range: 63 becomes 252 + 3 = 255, and 42
    // becomes 170.
    auto widen = [](std::uint8_t v) { return std::uint8_t(v * 4 + v / 16); };
    return {widen(entry.red), widen(entry.green), widen(entry.blue)};
}

Vga::Vga() { LoadModeThreeDefaults(); }

void Vga::LoadModeThreeDefaults() {
    dac_ = DefaultTextModeDac();
    // Has to follow the new table, which the text colours are worked out from.
    UpdateTextColours(-1);
    address_ = 0;
    component_ = 0;
    reading_ = false;
}

void Vga::UpdateTextColours(int dacEntry) {
    for (int c = 0; c < 16; ++c)
        if (dacEntry < 0 || DacIndexOfTextColour(c) == dacEntry) textColours_[c] = ToRgb(dac_[DacIndexOfTextColour(c)]);
}

}  // namespace pc
