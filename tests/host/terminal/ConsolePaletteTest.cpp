/*
 * Follows a frame's colours to the Linux console: the rows' text colours are reduced to one
 * palette of 16, each row is then matched against that palette, and the results become SGR
 * parameters and palette sequences. Two numberings meet here. Row colours are indexed by VGA text
 * colour, palettes by console colour, and ConsoleColourOf leads from the first to the second; an
 * index used on the wrong side mixes up red and blue.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/terminal/ColourDepth.h"
#include "host/terminal/ConsolePalette.h"
#include "tests/support/CaseTable.h"
#include "tools/ScreenModels.h"

using terminal::ColourDepth;
using terminal::ConsolePalette;
using terminal::TerminalColour;

namespace {

constexpr pc::Rgb kBlack{0, 0, 0}, kBlue{0, 0, 170};

std::string Parameters(bool background, TerminalColour colour, TerminalColour from) {
    std::string out;
    terminal::AppendConsoleColourParameters(out, background, colour, from);
    return out;
}

}  // namespace

// The VGA numbers its text colours blue first (1 blue, 4 red); the Linux
// console, as SGR does, red first (1 red, 4 blue).
TEST(ConsolePalette, EachTextColourHasTheConsoleColourOfItsName) {
    // The mapping swaps bits 0 and 2 and keeps bit 3, the bright bit: light blue 9 is 1001 and
    // becomes 1100, which is 12. Colours with both bits equal, such as 5 and 10, keep their
    // number.
    struct Case {
        const char* name;
        int textColour;
        TerminalColour consoleColour;
    } cases[] = {
        {"black", 0, 0},         {"blue", 1, 4},           {"green", 2, 2},         {"cyan", 3, 6},
        {"red", 4, 1},           {"magenta", 5, 5},        {"brown", 6, 3},         {"light grey", 7, 7},
        {"dark grey", 8, 8},     {"light blue", 9, 12},    {"light green", 10, 10}, {"light cyan", 11, 14},
        {"light red", 12, 9},    {"light magenta", 13, 13}, {"yellow", 14, 11},     {"white", 15, 15},
    };
    ForEachCase(cases, [](const Case& c) {
        EXPECT_EQ(terminal::ConsoleColourOf(c.textColour), c.consoleColour);
    });
}

// Each text colour goes into the palette as most rows have it; the rows that
// differ are drawn in the palette's nearest colours.
TEST(ConsolePalette, ThePaletteIsTheColoursMostRowsHave) {
    const pc::Frame menu = screen_models::MenuScreen();
    // Copies the menu and gives text colour 1 a new value band by band from row 0 down, each band
    // being a row count and a colour. Rows below the last band keep the menu's value; the counts
    // must not add up to more than the frame's 25 rows.
    auto withColourOne = [&menu](std::initializer_list<std::pair<int, pc::Rgb>> bands) {
        pc::Frame frame = menu;
        int row = 0;
        for (const auto& [rows, rgb] : bands)
            for (int end = row + rows; row < end; ++row) frame.rowColours[row][1] = rgb;
        return frame;
    };
    const pc::Rgb a{10, 20, 30}, b{40, 50, 60}, c{70, 80, 90};
    struct Case {
        const char* name;
        pc::Frame frame;
        // In the 13-row case b wins although a is on top, so position counts only in a tie. In the
        // tie a and b have 10 rows each and c has 5, and a is met first from the top.
        pc::Rgb blue;  // what the palette holds for text colour 1
    } cases[] = {
        {"every row alike", menu, kBlue},
        {"13 rows of 25", withColourOne({{12, a}, {13, b}}), b},
        {"raster bars on 10 rows", screen_models::RasterBars(menu, 1), kBlue},
        {"a tie: the topmost", withColourOne({{5, a}, {5, b}, {5, c}, {5, b}, {5, a}}), a},
    };
    ForEachCase(cases, [&menu](const Case& c) {
        const ConsolePalette palette = terminal::ConsolePaletteOf(c.frame);
        EXPECT_EQ(palette[4], c.blue);
        // Each text colour is settled separately, so bands in colour 1 must leave these entries as
        // the menu has them.
        for (int colour = 2; colour < 16; ++colour) {
            EXPECT_EQ(palette[terminal::ConsoleColourOf(colour)], menu.rowColours[0][colour]);
        }
    });
}

TEST(ConsolePalette, ARowOfItsOwnTakesTheNearestColoursThePaletteHas) {
    const ConsolePalette& defaults = terminal::DefaultConsolePalette();
    ConsolePalette darkBlue = defaults;
    darkBlue[4] = {0, 0, 40};
    struct Case {
        const char* name;
        // A reference, so both palettes must outlive the table.
        const ConsolePalette& palette;
        pc::Rgb colourOne;  // the row's text colour 1
        // A foreground is chosen from all 16 entries, a background from entries 0 to 7. The last
        // case tells the palettes apart: {0, 0, 50} is 10 away from the changed blue and 50 from
        // black, so it gives 4; against the default blue, 120 away, black would be nearer.
        TerminalColour foreground, background;
    } cases[] = {
        {"as the palette has it", defaults, kBlue, 4, 4},
        {"near blue", defaults, {0, 0, 150}, 4, 4},
        {"nearly white: a background is one of the first 8", defaults, {250, 250, 250}, 15, 7},
        {"light blue: a bright foreground, a dark background", defaults, {70, 70, 250}, 12, 4},
        {"black", defaults, kBlack, 0, 0},
        {"the palette as it is, not the default", darkBlue, {0, 0, 50}, 4, 4},
    };
    ForEachCase(cases, [](const Case& c) {
        std::array<pc::Rgb, 16> row;
        for (int colour = 0; colour < 16; ++colour)
            row[colour] = c.palette[terminal::ConsoleColourOf(colour)];
        // Set after the loop, which would otherwise overwrite it. The other 15 colours match the
        // palette exactly.
        row[1] = c.colourOne;
        const terminal::TerminalRowColours colours = terminal::ConsoleColoursOfRow(row, c.palette);
        EXPECT_EQ(colours.foreground[1], c.foreground);
        EXPECT_EQ(colours.background[1], c.background);
        EXPECT_EQ(colours.foreground[7], 7u) << "the colours the palette holds stay their own";
        EXPECT_EQ(colours.background[6], 3u);
    });
}

// Bright foregrounds by bold, as the console draws them; the intensity only
// where it changes; 8 backgrounds.
TEST(ConsolePalette, PenColours) {
    // Stands for a pen whose colour is not known, so a foreground must state its intensity: 1 for
    // bold, 22 for normal.
    constexpr TerminalColour kUnknown = ~TerminalColour(0);
    struct Case {
        bool background;
        // The foreground code is 30 plus the colour's low three bits. From 9 to 12 both are
        // bright, so "34" is enough; from 15 to 1 the bold has to go, hence "22;31".
        TerminalColour colour, from;
        const char* parameters;
    } cases[] = {
        {false, 4, kUnknown, "22;34"}, {false, 12, kUnknown, "1;34"}, {false, 12, 9, "34"},
        {false, 1, 15, "22;31"},       {false, 7, 3, "37"},           {false, 8, 0, "1;30"},
        {true, 6, kUnknown, "46"},     {true, 0, 4, "40"},
    };
    ForEachCase(cases, [](const Case& c) {
        EXPECT_EQ(Parameters(c.background, c.colour, c.from), c.parameters);
    });
}

TEST(ConsolePalette, PaletteSequences) {
    const ConsolePalette& defaults = terminal::DefaultConsolePalette();
    ConsolePalette changed = defaults;
    changed[3] = {0x12, 0xab, 0x0f};
    changed[15] = {1, 2, 3};
    struct Case {
        const char* name;
        // Without a value nothing is known of the terminal's palette, so no entry can be skipped.
        std::optional<ConsolePalette> shown;
        const ConsolePalette& wanted;
        std::string bytes;
    } cases[] = {
        {"not known: all 16", std::nullopt, defaults,
         "\x1b]P0000000\x1b]P1aa0000\x1b]P200aa00\x1b]P3aa5500\x1b]P40000aa\x1b]P5aa00aa\x1b]P600aaaa"
         "\x1b]P7aaaaaa\x1b]P8555555\x1b]P9ff5555\x1b]Pa55ff55\x1b]Pbffff55\x1b]Pc5555ff\x1b]Pdff55ff"
         "\x1b]Pe55ffff\x1b]Pfffffff\x1b\\"},
        {"two changed", defaults, changed, "\x1b]P312ab0f\x1b]Pf010203\x1b\\"},
        {"as shown: nothing", changed, changed, ""},
    };
    ForEachCase(cases, [](const Case& c) {
        std::string out;
        terminal::AppendPaletteChanges(out, c.shown, c.wanted);
        EXPECT_EQ(out, c.bytes);
    });
}

// Every way out of the program sends this before the modes.
TEST(ConsolePalette, OnlyTheLinuxConsoleHasItsPaletteReset) {
    EXPECT_EQ(terminal::ColourRestoreFor(ColourDepth::LinuxConsole), "\x1b]R\x1b\\");
    EXPECT_EQ(terminal::ColourRestoreFor(ColourDepth::TrueColour), "");
    EXPECT_EQ(terminal::ColourRestoreFor(ColourDepth::Palette256), "");
}
