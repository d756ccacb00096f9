#include "pc/Vga.h"

#include "pc/StatusSpan.h"

namespace pc {

DacTable DefaultTextModeDac() {
    DacTable table{};
    // The 64 EGA colours: index bits r g b R G B from high to low.
    for (int i = 0; i < 64; ++i) {
        auto level = [i](int high, int low) {
            return std::uint8_t(42 * ((i >> high) & 1) + 21 * ((i >> low) & 1));
        };
        table[i] = {level(2, 5), level(1, 4), level(0, 3)};
    }
    return table;
}

Rgb ToRgb(const DacEntry& entry) {
    auto widen = [](std::uint8_t v) { return std::uint8_t(v * 4 + v / 16); };
    return {widen(entry.red), widen(entry.green), widen(entry.blue)};
}

Vga::Vga() { LoadModeThreeDefaults(); }

void Vga::LoadModeThreeDefaults() {
    dac_ = DefaultTextModeDac();
    UpdateTextColours(-1);
    address_ = 0;
    component_ = 0;
    reading_ = false;
}

void Vga::UpdateTextColours(int dacEntry) {
    for (int c = 0; c < 16; ++c)
        if (dacEntry < 0 || DacIndexOfTextColour(c) == dacEntry) textColours_[c] = ToRgb(dac_[DacIndexOfTextColour(c)]);
}

std::uint8_t Vga::StatusAt(Ticks now) { return StatusSpanAt(now).value; }

Ticks Vga::NextStatusChange(Ticks now) { return StatusSpanAt(now).until; }

std::uint8_t Vga::Read(std::uint16_t port) noexcept {
    switch (port) {
        case 0x3C6:
            return 0xFF;
        case 0x3C7:
            return reading_ ? 3 : 0;
        case 0x3C8:
            return reading_ ? std::uint8_t(address_ + 1) : address_;
        case 0x3C9: {
            const DacEntry& entry = dac_[address_];
            const std::uint8_t components[3] = {entry.red, entry.green, entry.blue};
            const std::uint8_t value = components[component_];
            if (++component_ == 3) {
                component_ = 0;
                ++address_;
            }
            return value;
        }
        default:
            return 0xFF;
    }
}

int Vga::Write(std::uint16_t port, std::uint8_t value) noexcept {
    int changed = -1;
    switch (port) {
        case 0x3C7:
            address_ = value;
            component_ = 0;
            reading_ = true;
            break;
        case 0x3C8:
            address_ = value;
            component_ = 0;
            reading_ = false;
            break;
        case 0x3C9:
            latch_[component_] = value & 0x3F;
            if (++component_ == 3) {
                const DacEntry entry{latch_[0], latch_[1], latch_[2]};
                if (dac_[address_] != entry) {
                    changed = address_;
                    dac_[address_] = entry;
                    if (BacksATextColour(address_)) UpdateTextColours(address_);
                }
                component_ = 0;
                ++address_;
            }
            break;
        default:
            break;
    }
    return changed;
}

}  // namespace pc
