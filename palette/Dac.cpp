/*
 * Reads and writes the VGA palette one entry at a time through the DAC's ports. SavePalette fills
 * the table that fades aim at, so it has to run before BlackOutPalette, or black is what gets
 * saved.
 */
#include "palette/Dac.h"

#include "pc/Ports.h"

PaletteTable SavedPalette{};

namespace {

void WaitForRetraceBit(bool set) {
    pc::PollPort(kInputStatusPort, kVerticalRetraceBit, set ? kVerticalRetraceBit : 0);
}

}  // namespace

void WaitVerticalRetrace() {
    WaitForRetraceBit(false);  // inside a retrace already: let it end first
    WaitForRetraceBit(true);
}

// The DAC moves on from red to green to blue with each data access, so the order of these three
// reads matters.
void ReadDacEntry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    pc::PortOut(kDacReadIndexPort, index);
    red = pc::PortIn(kDacDataPort);
    green = pc::PortIn(kDacDataPort);
    blue = pc::PortIn(kDacDataPort);
}

void WriteDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    pc::PortOut(kDacWriteIndexPort, index);
    pc::PortOut(kDacDataPort, red);
    pc::PortOut(kDacDataPort, green);
    pc::PortOut(kDacDataPort, blue);
}

void SavePalette() {
    for (int index = 0; index < 256; ++index) {
        PaletteEntry& entry = SavedPalette[index];
        ReadDacEntry(std::uint8_t(index), entry.red, entry.green, entry.blue);
    }
}

void BlackOutPalette() {
    WaitVerticalRetrace();
    for (int index = 0; index < 256; ++index) WriteDacEntry(std::uint8_t(index), 0, 0, 0);
}
