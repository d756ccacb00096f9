/*
 * Gives colour encoders their shared distance measure and a default row encoding built on each
 * encoder's own Encode.
 */
#include "host/terminal/ColourEncoder.h"

#include <algorithm>

namespace terminal {

// The squared differences are weighted, not rooted: from black, full red is 162308 away and full
// green 4 * 255 * 255 = 260100.
int ColourDistance(pc::Rgb a, pc::Rgb b) {
    const int mean = (a.red + b.red) / 2;
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return (((512 + mean) * dr * dr) >> 8) + 4 * dg * dg + (((767 - mean) * db * db) >> 8);
}

// Each colour as it is alone, the backgrounds as the foregrounds.
TerminalRowColours ColourEncoder::RowColours(const std::array<pc::Rgb, 16>& row) const {
    TerminalRowColours colours;
    for (int c = 0; c < 16; ++c) colours.foreground[c] = Encode(row[c]);
    std::copy_n(colours.foreground.begin(), colours.background.size(), colours.background.begin());
    return colours;
}

}  // namespace terminal
