#include "host/terminal/ColourDepth.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

#include "host/terminal/ConsolePalette.h"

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

pc::Rgb Grey(int level) { return {std::uint8_t(level), std::uint8_t(level), std::uint8_t(level)}; }

std::uint8_t Nearest256(pc::Rgb rgb) {
    const int ri = kNearestLevel[rgb.red], gi = kNearestLevel[rgb.green], bi = kNearestLevel[rgb.blue];
    const pc::Rgb cube{std::uint8_t(kCubeLevels[ri]), std::uint8_t(kCubeLevels[gi]),
                       std::uint8_t(kCubeLevels[bi])};
    const int grey = std::clamp(((rgb.red + rgb.green + rgb.blue) / 3 - 3) / 10, 0, kGreys - 1);
    if (ColourDistance(rgb, Grey(8 + 10 * grey)) < ColourDistance(rgb, cube))
        return std::uint8_t(kGreyStart + grey);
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

int ColourDistance(pc::Rgb a, pc::Rgb b) {
    const int mean = (a.red + b.red) / 2;
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return (((512 + mean) * dr * dr) >> 8) + 4 * dg * dg + (((767 - mean) * db * db) >> 8);
}

std::string_view ColourDepthName(ColourDepth depth) {
    switch (depth) {
        case ColourDepth::TrueColour: return "truecolor";
        case ColourDepth::Palette256: return "256";
        case ColourDepth::LinuxConsole: return "linux";
    }
    return "?";
}

ColourDepth ChooseColourDepth(const char* override, const char* colorTerm, const char* term) {
    if (override && *override) {
        const std::string_view value = override;
        for (ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Palette256, ColourDepth::LinuxConsole})
            if (value == ColourDepthName(depth)) return depth;
        throw std::invalid_argument("SMIAPP_COLOR must be truecolor, 256 or linux, not \"" +
                                    std::string(value) + "\"");
    }
    // The console's terminfo entries are all named linux, linux-16color, linux-c, ...
    if (term && std::string_view(term).starts_with("linux")) return ColourDepth::LinuxConsole;
    const std::string_view colours = colorTerm ? colorTerm : "";
    return colours == "truecolor" || colours == "24bit" ? ColourDepth::TrueColour
                                                        : ColourDepth::Palette256;
}

TerminalColour EncodeColour(pc::Rgb rgb, ColourDepth depth) {
    switch (depth) {
    case ColourDepth::Palette256:
        return Nearest256(rgb);
    case ColourDepth::LinuxConsole:
        return NearestConsoleColour(rgb, DefaultConsolePalette(), kConsoleColours);
    case ColourDepth::TrueColour:
        break;
    }
    return TerminalColour(rgb.red) << 16 | TerminalColour(rgb.green) << 8 | rgb.blue;
}

void AppendColourParameters(std::string& out, ColourDepth depth, bool background,
                            TerminalColour colour, TerminalColour from) {
    if (depth == ColourDepth::LinuxConsole) {
        AppendConsoleColourParameters(out, background, colour, from);
        return;
    }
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
