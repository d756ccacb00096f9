/*
 * Runs the fades on a headless machine and checks the final DAC contents, the time taken and the
 * frames shown on the way. FadeIn works towards SavedPalette, so the tests call SavePalette before
 * they darken or replace the live colours. FadeOut leaves entry 0 alone, which is why the expected
 * dark palette is not wholly black.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "palette/Dac.h"
#include "palette/Fades.h"
#include "screen/Console.h"
#include "tests/palette/PaletteTestSupport.h"
#include "tests/support/CaseTable.h"

using namespace palette_test;

namespace {

PaletteTable Black() { return PaletteTable{}; }

// The expected end of a FadeOut that began with the distinct palette's entry 0, {1, 8, 62}.
PaletteTable BlackButEntryZero() {
    PaletteTable table{};
    table[0] = DistinctPalette()[0];
    return table;
}

// Half the components above their saved value, half below.
PaletteTable AroundSaved() {
    PaletteTable table = DistinctPalette();
    for (int i = 0; i < 256; ++i) {
        PaletteEntry& entry = table[i];
        // Saved components lie between 1 and 62, so 63 is strictly above and 0 strictly below.
        // Green of odd entries and blue of even ones keep their saved value.
        if (i % 2) {
            entry.red = 63;
            entry.blue = 0;
        } else {
            entry.green = 63;
            entry.red = 0;
        }
    }
    return table;
}

// Models a fade-in that only raises components. Entry 1 is saved as {2, 13, 61} and starts as {63,
// 13, 0}, so it should end as {63, 13, 61}.
PaletteTable Larger(const PaletteTable& a, const PaletteTable& b) {
    PaletteTable table;
    for (int i = 0; i < 256; ++i)
        table[i] = {std::max(a[i].red, b[i].red), std::max(a[i].green, b[i].green),
                    std::max(a[i].blue, b[i].blue)};
    return table;
}

}  // namespace

TEST(Fades, EndStateAndDurationWhateverThePaletteHolds) {
    struct Case {
        std::string name;
        std::function<PaletteTable()> start;
        void (*fade)();
        std::function<PaletteTable()> result;
        double frames;
    } cases[] = {
        {"out from the saved palette", DistinctPalette, FadeOut, BlackButEntryZero, 64},
        {"out with nothing left to darken", BlackButEntryZero, FadeOut, BlackButEntryZero, 64},
        {"in from black", Black, FadeIn, DistinctPalette, 128},
        {"in at the saved palette", DistinctPalette, FadeIn, DistinctPalette, 128},
        {"in never lowers a component", AroundSaved, FadeIn,
         [] { return Larger(AroundSaved(), DistinctPalette()); }, 128},
    };
    ForEachCase(cases, [&](const Case& c) {
        HeadlessRun run;
        // The saved palette must be taken before the case's start palette is loaded, or FadeIn
        // would aim at the start colours instead.
        LoadDac(DistinctPalette());
        SavePalette();
        LoadDac(c.start());
        // Timing starts just after a retrace so that the first step waits a full frame. From
        // mid-frame the total would fall short of the expected count.
        WaitVerticalRetrace();
        const pc::Ticks start = run.Now();
        c.fade();
        EXPECT_EQ(DacContents(run), c.result());
        // Every step starts at a retrace; a fade-in step also waits 25 ms,
        // which at 70 frames a second makes it two frames.
        EXPECT_GE(FramesSince(run, start), c.frames);
        // The 0.2 frame leaves room for the last step's port work, yet a single extra step would
        // exceed it.
        EXPECT_LT(FramesSince(run, start), c.frames + 0.2);
        if (c.fade == FadeIn) {
            EXPECT_GE(run.NowMs() - pc::ToMilliseconds(start), 64 * 25);
        }
    });
}

TEST(Fades, FadeOutDarkensOneStepPerFrame) {
    HeadlessRun run;
    LoadDac(DistinctPalette());
    // The distinct palette gives this entry a red of only 2. Setting all three components to 63
    // makes the full ramp visible.
    WriteDacEntry(63, 63, 63, 63);  // text colour 15
    SavePalette();
    WaitVerticalRetrace();
    const pc::Ticks start = run.Now();
    FadeOut();

    std::vector<pc::Rgb> seen;
    // Frames up to the start belong to the set-up and would shift the count.
    for (const pc::Frame& frame : run.Frames())
        if (frame.time > start) seen.push_back(frame.rowColours[24][15]);
    // The first frame still shows the colour the fade found; each later one
    // shows one step more, so 63 is at 0 after the 63rd step.
    ASSERT_EQ(seen.size(), 64u);
    for (int frame = 0; frame < 64; ++frame) EXPECT_EQ(seen[frame], Grey(std::uint8_t(63 - frame)));
    EXPECT_EQ(run.Dac()[63], (pc::DacEntry{0, 0, 0}));
    EXPECT_EQ(run.Frames().back().rowColours[24][0], pc::ToRgb({1, 8, 62})) << "entry 0 kept";
}

// Works only if FadeOut leaves SavedPalette untouched, since FadeIn has no other record of the
// colours.
TEST(Fades, OutThenInGivesTheSavedPaletteBack) {
    HeadlessRun run;
    LoadDac(DistinctPalette());
    SavePalette();
    FadeOut();
    FadeIn();
    EXPECT_EQ(DacContents(run), DistinctPalette());
}

// What is drawn while the palette is black shows in no frame until the fade-in
// brings its colours up.
TEST(Fades, TextDrawnOnABlackPaletteStaysUnseenUntilTheFadeIn) {
    HeadlessRun run;
    SavePalette();
    auto drawScreen = [&](const char* text) {
        SetTextColour(15);
        SetTextBackground(1);
        MoveCursor(10, 12);
        WriteText(text);
    };
    auto expectUnseenSince = [&](pc::Ticks since, const char* text) {
        int framesWithText = 0;
        for (const pc::Frame& frame : run.Frames()) {
            if (frame.time <= since) continue;
            ++framesWithText;
            // Text positions count from 1 and cells take two bytes, so column 10, row 12 is byte
            // (11 * 80 + 9) * 2 = 1778. Finding the letter there proves that the text was drawn
            // and is hidden by colour alone.
            EXPECT_EQ(frame.text[(11 * 80 + 9) * 2], std::uint8_t(text[0]));
            for (const auto& row : frame.rowColours)
                for (const pc::Rgb& colour : row) ASSERT_EQ(colour, (pc::Rgb{0, 0, 0}));
        }
        // Guards against the loop passing because it met no frames; 100 ms holds about seven.
        EXPECT_GE(framesWithText, 5);
    };

    BlackOutPalette();
    pc::Ticks drawn = run.Now();
    drawScreen("Logo");
    DelayMs(100);
    expectUnseenSince(drawn, "Logo");
    FadeIn();
    EXPECT_EQ(run.Frames().back().rowColours[11][15], (pc::Rgb{255, 255, 255}));

    FadeOut();
    ClearScreen();
    // Taken after the fade and the clearing, whose frames may still show colour or lack the new
    // text.
    drawn = run.Now();
    drawScreen("Page");
    DelayMs(100);
    expectUnseenSince(drawn, "Page");
    FadeIn();
    EXPECT_EQ(run.Frames().back().rowColours[11][1], (pc::Rgb{0, 0, 170}));
}
