#pragma once

#include <array>
#include <cstdint>

// The VGA colour look-up table (the DAC), reached through its ports. Every
// access selects its entry anew; nothing but SavedPalette keeps a copy.

struct PaletteEntry {
    std::uint8_t red = 0, green = 0, blue = 0;  // six bits each
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

using PaletteTable = std::array<PaletteEntry, 256>;

// The palette as it stood at start-up; every fade-in aims at it.
extern PaletteTable SavedPalette;

// Returns at the start of a vertical retrace, never part-way through one.
void WaitVerticalRetrace();

void ReadDacEntry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
void WriteDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

void SavePalette();
void BlackOutPalette();

// The ports of the colour registers and of the status the beam gives.
inline constexpr std::uint16_t kDacReadIndexPort = 0x3C7;
inline constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t kDacDataPort = 0x3C9;
inline constexpr std::uint16_t kInputStatusPort = 0x3DA;
inline constexpr std::uint8_t kDisplayDisabledBit = 0x01;
inline constexpr std::uint8_t kVerticalRetraceBit = 0x08;
