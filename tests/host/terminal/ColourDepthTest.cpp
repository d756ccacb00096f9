/*
 * Checks which colour depth is picked from three strings, and which number each depth's encoder
 * gives for an RGB colour. The strings go in as arguments, null for an absent one, so the cases do
 * not depend on the terminal the tests run in. Every encoder is made for a single colour, so no
 * state passes between cases.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/terminal/ColourDepth.h"
#include "tests/support/CaseTable.h"

using terminal::ColourDepth;

TEST(ColourDepth, OverrideFirstThenTermThenColorTerm) {
    struct Case {
        // A non-empty override decides alone; an empty one counts as absent, so "" with "24bit"
        // still gives TrueColour. Next, a term beginning with "linux" beats colorTerm, while
        // "xterm-linux" does not match. With nothing recognised the result is Palette256.
        const char* override;
        const char* colorTerm;
        const char* term;
        ColourDepth depth;
    } cases[] = {
        {nullptr, "truecolor", nullptr, ColourDepth::TrueColour},
        {nullptr, "24bit", nullptr, ColourDepth::TrueColour},
        {nullptr, nullptr, nullptr, ColourDepth::Palette256},
        {nullptr, "yes", nullptr, ColourDepth::Palette256},
        {"", "24bit", nullptr, ColourDepth::TrueColour},
        {"256", "truecolor", nullptr, ColourDepth::Palette256},
        {"truecolor", nullptr, nullptr, ColourDepth::TrueColour},
        // The Linux console, by its TERM or by name.
        {nullptr, nullptr, "linux", ColourDepth::LinuxConsole},
        {nullptr, "truecolor", "linux", ColourDepth::LinuxConsole},
        {nullptr, nullptr, "linux-16color", ColourDepth::LinuxConsole},
        {"linux", "truecolor", "xterm-256color", ColourDepth::LinuxConsole},
        {"256", nullptr, "linux", ColourDepth::Palette256},
        {nullptr, "truecolor", "xterm-256color", ColourDepth::TrueColour},
        {nullptr, nullptr, "xterm-linux", ColourDepth::Palette256},
    };
    ForEachCase(cases, [](const Case& c) {
        EXPECT_EQ(terminal::ChooseColourDepth(c.override, c.colorTerm, c.term), c.depth)
            << (c.override ? c.override : "-") << " " << (c.colorTerm ? c.colorTerm : "-") << " "
            << (c.term ? c.term : "-");
    });
    // An unknown override throws instead of falling back. Case matters: "Linux" throws although
    // the term beside it would give LinuxConsole.
    EXPECT_THROW(terminal::ChooseColourDepth("16", nullptr), std::invalid_argument);
    EXPECT_THROW(terminal::ChooseColourDepth("Linux", nullptr, "linux"), std::invalid_argument);
}

// The 16 text colours land on their exact cube or grey entries; a fade's
// in-between shades on the nearest.
TEST(ColourDepth, NearestOfThe256) {
    // {170, 85, 0} is nearest to the cube levels 175, 95 and 0, which are steps 3, 1 and 0: 16 + 3
    // * 36 + 1 * 6 + 0 = 130. Black gives 16, the cube's own black, not 0.
    struct Case {
        pc::Rgb rgb;
        terminal::TerminalColour index;
    } cases[] = {
        {{0, 0, 0}, 16},        {{255, 255, 255}, 231}, {{0, 0, 170}, 19},     {{170, 85, 0}, 130},
        {{85, 85, 85}, 240},    {{170, 170, 170}, 248}, {{85, 255, 255}, 87},  {{255, 85, 85}, 203},
        {{128, 128, 128}, 244}, {{60, 0, 0}, 52},       {{8, 8, 8}, 232},
    };
    ForEachCase(cases, [](const Case& c) {
        EXPECT_EQ(terminal::MakeColourEncoder(ColourDepth::Palette256)->Encode(c.rgb), c.index)
            << int(c.rgb.red) << "," << int(c.rgb.green) << "," << int(c.rgb.blue);
    });
    EXPECT_EQ(terminal::MakeColourEncoder(ColourDepth::TrueColour)->Encode({1, 2, 3}), 0x010203u);
}

// On the Linux console a colour alone is drawn in the nearest of the
// console's own 16, by its numbers: blue is 4, brown 3, light blue 12.
TEST(ColourDepth, NearestOfTheLinuxConsoles16) {
    // Encode is given no side of the cell, so bright numbers may come back: {250, 250, 250} gives
    // 15, not 7.
    struct Case {
        pc::Rgb rgb;
        terminal::TerminalColour colour;
    } cases[] = {
        {{0, 0, 170}, 4},  {{0, 0, 150}, 4},    {{170, 85, 0}, 3},     {{160, 0, 0}, 1},
        {{90, 90, 90}, 8}, {{85, 85, 255}, 12}, {{250, 250, 250}, 15}, {{10, 0, 5}, 0},
    };
    ForEachCase(cases, [](const Case& c) {
        EXPECT_EQ(terminal::MakeColourEncoder(ColourDepth::LinuxConsole)->Encode(c.rgb), c.colour)
            << int(c.rgb.red) << "," << int(c.rgb.green) << "," << int(c.rgb.blue);
    });
}
