#pragma once

#include "palette/Dac.h"
#include "pc/VirtualTime.h"
#include "tests/support/HeadlessRun.h"

namespace palette_test {

// Every component different from its neighbours', entry 0 not black, nothing
// at 0 or 63 so that a step in either direction shows.
inline PaletteTable DistinctPalette() {
    PaletteTable table;
    for (int i = 0; i < 256; ++i)
        table[i] = {std::uint8_t(1 + i % 62), std::uint8_t(1 + (i * 5 + 7) % 62), std::uint8_t(62 - i % 61)};
    return table;
}

inline void LoadDac(const PaletteTable& table) {
    for (int i = 0; i < 256; ++i) WriteDacEntry(std::uint8_t(i), table[i].red, table[i].green, table[i].blue);
}

inline PaletteTable DacContents(const HeadlessRun& run) {
    PaletteTable table;
    for (int i = 0; i < 256; ++i) table[i] = {run.Dac()[i].red, run.Dac()[i].green, run.Dac()[i].blue};
    return table;
}

inline int LineOf(pc::Ticks t) { return int(t % pc::kTicksPerFrame / pc::kTicksPerLine); }

inline double FramesSince(const HeadlessRun& run, pc::Ticks start) {
    return double(run.Now() - start) / double(pc::kTicksPerFrame);
}

inline pc::Rgb Grey(std::uint8_t level) { return pc::ToRgb({level, level, level}); }

}  // namespace palette_test
