#pragma once

#include <array>
#include <cstdint>

#include "pc/Frame.h"
#include "pc/StatusRegister.h"

namespace pc {

namespace vga {

// Mode 3 attribute palette: text colour -> DAC entry.
inline constexpr std::uint8_t kAttributePalette[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                                       56, 57, 58, 59, 60, 61, 62, 63};

// The other way round, for each of the 256 DAC entries: whether a text colour
// shows it. A fade asks this of every entry it steps.
inline constexpr std::array<bool, 256> kBacksATextColour = [] {
    std::array<bool, 256> backs{};
    for (std::uint8_t entry : kAttributePalette) backs[entry] = true;
    return backs;
}();

}  // namespace vga

struct DacEntry {
    std::uint8_t red = 0, green = 0, blue = 0;  // six bits each
    friend bool operator==(const DacEntry&, const DacEntry&) = default;
};

using DacTable = std::array<DacEntry, 256>;

// The VGA in 80x25 text mode, as a device on the bus: the DAC with its address
// register and component counter, the attribute map from text colours to DAC
// entries, and the status register that the beam position gives, with the
// fast-forward of a poll on it (see StatusRegister).
class Vga {
public:
    Vga();

    void LoadModeThreeDefaults();

    // The DAC's ports, 3C6h to 3C9h; the status register answers 3DAh (Status).
    std::uint8_t Read(std::uint16_t port) noexcept;
    // Returns the DAC entry that the write changed, or -1.
    int Write(std::uint16_t port, std::uint8_t value) noexcept;
    // A write to `port` now would commit a DAC entry that backs a text colour:
    // one the beam has to note if it changes. Other entries only change the DAC.
    bool WriteCommitsATextColour(std::uint16_t port) const {
        return port == 0x3C9 && component_ == 2 && BacksATextColour(address_);
    }

    const DacTable& Dac() const { return dac_; }
    static std::uint8_t DacIndexOfTextColour(int colour) { return vga::kAttributePalette[colour & 15]; }
    static bool BacksATextColour(std::uint8_t dacEntry) noexcept { return vga::kBacksATextColour[dacEntry]; }
    // What the 16 text colours show as, kept as the DAC changes: each row the
    // beam begins takes them.
    const std::array<Rgb, 16>& TextColours() const { return textColours_; }

    StatusRegister& Status() { return status_; }
    const StatusRegister& Status() const { return status_; }

private:
    void UpdateTextColours(int dacEntry);  // -1: all of them

    DacTable dac_{};
    std::array<Rgb, 16> textColours_{};
    std::uint8_t address_ = 0;
    int component_ = 0;
    bool reading_ = false;
    std::uint8_t latch_[3] = {0, 0, 0};
    StatusRegister status_;
};

// Inline, as the bus's quick accesses take them: each step of a fade makes two
// thousand of them.
inline std::uint8_t Vga::Read(std::uint16_t port) noexcept {
    switch (port) {
        case 0x3C6:
            return 0xFF;
        case 0x3C7:
            return reading_ ? 3 : 0;
        case 0x3C8:
            return reading_ ? std::uint8_t(address_ + 1) : address_;
        case 0x3C9: {
            // No array of the three: a local array costs a read the stack guard.
            const DacEntry& entry = dac_[address_];
            const std::uint8_t value = component_ == 0 ? entry.red : component_ == 1 ? entry.green : entry.blue;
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

inline int Vga::Write(std::uint16_t port, std::uint8_t value) noexcept {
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


DacTable DefaultTextModeDac();
Rgb ToRgb(const DacEntry& entry);

}  // namespace pc
