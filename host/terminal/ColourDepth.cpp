#include "host/terminal/ColourDepth.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace terminal {

namespace {

// The xterm 256-colour palette beyond the first 16 (which every terminal sets
// to its own taste, so they are never used): a 6x6x6 cube and 24 greys.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16, kGreyStart = 232, kGreys = 24;

// std::abs is not constexpr before C++23, and clang 14 holds us to that.
constexpr int Gap(int a, int b) { return a > b ? a - b : b - a; }

constexpr int NearestCubeLevel(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (Gap(kCubeLevels[i], value) < Gap(kCubeLevels[best], value)) best = i;
    return best;
}

constexpr auto kNearestLevel = [] {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) table[v] = std::uint8_t(NearestCubeLevel(v));
    return table;
}();

// Weighted by how the eye sees red, green and blue ("redmean").
int Distance(int r1, int g1, int b1, int r2, int g2, int b2) {
    const int mean = (r1 + r2) / 2;
    const int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    return (((512 + mean) * dr * dr) >> 8) + 4 * dg * dg + (((767 - mean) * db * db) >> 8);
}

std::uint8_t Nearest256(pc::Rgb rgb) {
    const int r = rgb.red, g = rgb.green, b = rgb.blue;
    const int ri = kNearestLevel[r], gi = kNearestLevel[g], bi = kNearestLevel[b];
    const int cubeDistance = Distance(r, g, b, kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]);
    const int grey = std::clamp(((r + g + b) / 3 - 3) / 10, 0, kGreys - 1);
    const int level = 8 + 10 * grey;
    if (Distance(r, g, b, level, level, level) < cubeDistance) return std::uint8_t(kGreyStart + grey);
    return std::uint8_t(kCubeStart + 36 * ri + 6 * gi + bi);
}

void AppendNumber(std::string& out, unsigned value) {
    char digits[4];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) out += digits[--count];
}

}  // namespace

ColourDepth ChooseColourDepth(const char* override, const char* colorTerm) {
    if (override && *override) {
        const std::string_view value = override;
        if (value == "truecolor") return ColourDepth::TrueColour;
        if (value == "256") return ColourDepth::Palette256;
        throw std::invalid_argument("SMIAPP_COLOR must be truecolor or 256, not \"" +
                                    std::string(value) + "\"");
    }
    const std::string_view term = colorTerm ? colorTerm : "";
    return term == "truecolor" || term == "24bit" ? ColourDepth::TrueColour
                                                  : ColourDepth::Palette256;
}

TerminalColour EncodeColour(pc::Rgb rgb, ColourDepth depth) {
    if (depth == ColourDepth::Palette256) return Nearest256(rgb);
    return TerminalColour(rgb.red) << 16 | TerminalColour(rgb.green) << 8 | rgb.blue;
}

void AppendColourParameters(std::string& out, ColourDepth depth, bool background,
                            TerminalColour colour) {
    out += background ? "48;" : "38;";
    if (depth == ColourDepth::Palette256) {
        out += "5;";
        AppendNumber(out, colour);
        return;
    }
    out += "2;";
    AppendNumber(out, colour >> 16 & 0xFF);
    out += ';';
    AppendNumber(out, colour >> 8 & 0xFF);
    out += ';';
    AppendNumber(out, colour & 0xFF);
}

}  // namespace terminal
