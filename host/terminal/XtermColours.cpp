/*
 * Turns RGB colours into SGR parameters, either 24-bit or from the 256-colour palette. Encode
 * packs a colour into one number and AppendParameters later unpacks it, so a value must go back to
 * the kind of encoder that made it. Only the parameters are appended; the escape sequence around
 * them is left to the caller.
 */
#include "host/terminal/XtermColours.h"

#include <algorithm>
#include <array>

namespace terminal {

namespace {

// The xterm 256-colour palette beyond the first 16 (which every terminal sets
// to its own taste, so they are never used): a 6x6x6 cube and 24 greys.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16, kGreyStart = 232, kGreys = 24;

// std::abs is not constexpr before C++23, and clang 14 holds us to that.
constexpr int Gap(int a, int b) { return a > b ? a - b : b - a; }

// A tie keeps the lower level, as the comparison is strict: 115 lies 20 from both 95 and 135 and
// gives index 1.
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

pc::Rgb Grey(int level) { return {std::uint8_t(level), std::uint8_t(level), std::uint8_t(level)}; }

std::uint8_t Nearest256(pc::Rgb rgb) {
    const int ri = kNearestLevel[rgb.red], gi = kNearestLevel[rgb.green], bi = kNearestLevel[rgb.blue];
    const pc::Rgb cube{std::uint8_t(kCubeLevels[ri]), std::uint8_t(kCubeLevels[gi]),
                       std::uint8_t(kCubeLevels[bi])};
    // Greys run 8, 18, up to 238, so taking 3 off before dividing by 10 rounds to the nearest: an
    // average of 12 gives 0 (grey 8), 13 gives 1 (grey 18). The clamp holds averages from 243 up
    // at the last grey.
    const int grey = std::clamp(((rgb.red + rgb.green + rgb.blue) / 3 - 3) / 10, 0, kGreys - 1);
    if (ColourDistance(rgb, Grey(8 + 10 * grey)) < ColourDistance(rgb, cube))
        return std::uint8_t(kGreyStart + grey);
    // Red weighs most: pure red has levels 5, 0, 0 and gives 16 + 180 = 196.
    return std::uint8_t(kCubeStart + 36 * ri + 6 * gi + bi);
}

void AppendNumber(std::string& out, unsigned value) {
    // Digits come out lowest first and are appended in reverse. Four places suffice for the
    // channels and palette indices passed here, at most 255.
    char digits[4];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) out += digits[--count];
}

class TrueColourEncoder final : public ColourEncoder {
public:
    TerminalColour Encode(pc::Rgb rgb) const override {
        return TerminalColour(rgb.red) << 16 | TerminalColour(rgb.green) << 8 | rgb.blue;
    }
    void AppendParameters(std::string& out, bool background, TerminalColour colour, TerminalColour) const override {
        out += background ? "48;2;" : "38;2;";
        AppendNumber(out, colour >> 16 & 0xFF);
        out += ';';
        AppendNumber(out, colour >> 8 & 0xFF);
        out += ';';
        AppendNumber(out, colour & 0xFF);
    }
};

class Palette256Encoder final : public ColourEncoder {
public:
    TerminalColour Encode(pc::Rgb rgb) const override { return Nearest256(rgb); }
    void AppendParameters(std::string& out, bool background, TerminalColour colour, TerminalColour) const override {
        out += background ? "48;5;" : "38;5;";
        AppendNumber(out, colour);
    }
};

}  // namespace

std::unique_ptr<ColourEncoder> MakeTrueColourEncoder() { return std::make_unique<TrueColourEncoder>(); }

std::unique_ptr<ColourEncoder> MakePalette256Encoder() { return std::make_unique<Palette256Encoder>(); }

}  // namespace terminal
