#include <gtest/gtest.h>

#include <stdexcept>

#include "host/terminal/ColourDepth.h"
#include "tests/support/CaseTable.h"

using terminal::ColourDepth;

TEST(ColourDepth, OverrideFirstThenColorTerm) {
    struct Case {
        const char* override;
        const char* colorTerm;
        ColourDepth depth;
    } cases[] = {
        {nullptr, "truecolor", ColourDepth::TrueColour}, {nullptr, "24bit", ColourDepth::TrueColour},
        {nullptr, nullptr, ColourDepth::Palette256},     {nullptr, "yes", ColourDepth::Palette256},
        {"", "24bit", ColourDepth::TrueColour},          {"256", "truecolor", ColourDepth::Palette256},
        {"truecolor", nullptr, ColourDepth::TrueColour},
    };
    ForEachCase(cases, [](const Case& c) {
        EXPECT_EQ(terminal::ChooseColourDepth(c.override, c.colorTerm), c.depth)
            << (c.override ? c.override : "-") << " " << (c.colorTerm ? c.colorTerm : "-");
    });
    EXPECT_THROW(terminal::ChooseColourDepth("16", nullptr), std::invalid_argument);
}

// The 16 text colours land on their exact cube or grey entries; a fade's
// in-between shades on the nearest.
TEST(ColourDepth, NearestOfThe256) {
    struct Case {
        pc::Rgb rgb;
        terminal::TerminalColour index;
    } cases[] = {
        {{0, 0, 0}, 16},        {{255, 255, 255}, 231}, {{0, 0, 170}, 19},     {{170, 85, 0}, 130},
        {{85, 85, 85}, 240},    {{170, 170, 170}, 248}, {{85, 255, 255}, 87},  {{255, 85, 85}, 203},
        {{128, 128, 128}, 244}, {{60, 0, 0}, 52},       {{8, 8, 8}, 232},
    };
    ForEachCase(cases, [](const Case& c) {
        EXPECT_EQ(terminal::EncodeColour(c.rgb, ColourDepth::Palette256), c.index)
            << int(c.rgb.red) << "," << int(c.rgb.green) << "," << int(c.rgb.blue);
    });
    EXPECT_EQ(terminal::EncodeColour({1, 2, 3}, ColourDepth::TrueColour), 0x010203u);
}
