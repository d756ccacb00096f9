#pragma once

#include <array>
#include <cstdint>

#include "pc/Frame.h"
#include "pc/VirtualTime.h"

namespace pc {

struct DacEntry {
    std::uint8_t red = 0, green = 0, blue = 0;  // six bits each
    friend bool operator==(const DacEntry&, const DacEntry&) = default;
};

using DacTable = std::array<DacEntry, 256>;

// The colour side of the VGA in 80x25 text mode: the DAC with its address
// register and component counter, the attribute map from text colours to DAC
// entries, and the status bits that the beam position gives.
class Vga {
public:
    Vga();

    void LoadModeThreeDefaults();

    std::uint8_t Read(std::uint16_t port);  // 3DAh is the beam's: the machine answers it
    // Returns the DAC entry that the write changed, or -1.
    int Write(std::uint16_t port, std::uint8_t value);

    const DacTable& Dac() const { return dac_; }
    static std::uint8_t DacIndexOfTextColour(int colour);
    std::array<Rgb, 16> TextColours() const;

    static std::uint8_t StatusAt(Ticks now);
    // The first moment after `now` at which StatusAt may give another value.
    static Ticks NextStatusChange(Ticks now);

private:
    DacTable dac_{};
    std::uint8_t address_ = 0;
    int component_ = 0;
    bool reading_ = false;
    std::uint8_t latch_[3] = {0, 0, 0};
};

DacTable DefaultTextModeDac();
Rgb ToRgb(const DacEntry& entry);

}  // namespace pc
