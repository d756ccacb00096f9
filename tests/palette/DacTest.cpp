/*
 * Exercises the DAC routines on a headless machine whose virtual clock makes port costs and
 * retrace times exactly measurable. Palettes go in through the ports and are mostly checked
 * through the machine's own DAC state, so a fault in the read routine cannot hide one in the write
 * routine. SavedPalette is shared program state that SavePalette fills.
 */
#include <gtest/gtest.h>

#include "palette/Dac.h"
#include "tests/palette/PaletteTestSupport.h"
#include "tests/support/CaseTable.h"

using namespace palette_test;

// The second call starts within a port read of the retrace's start, so it must let that retrace
// pass and take a whole frame. Returning at once would give a difference near zero.
TEST(Dac, RetraceWaitInsideARetraceReturnsAtTheNextOne) {
    HeadlessRun run;
    run.Machine().Advance(pc::kTicksPerFrame / 3);
    WaitVerticalRetrace();
    const pc::Ticks first = run.Now();
    EXPECT_EQ(LineOf(first), pc::kRetraceStartLine);
    EXPECT_LE(first % pc::kTicksPerFrame - pc::kRetraceStartLine * pc::kTicksPerLine, pc::kPortReadCost);
    WaitVerticalRetrace();
    EXPECT_NEAR(double(run.Now() - first), double(pc::kTicksPerFrame), double(pc::kPortReadCost));
}

TEST(Dac, AnEntryReadsBackTheLowSixBitsOfWhatWasWritten) {
    struct Case {
        std::uint8_t written, read;
    } cases[] = {{0x00, 0}, {0x2A, 42}, {0x3F, 63}, {0x40, 0}, {0x95, 0x15}, {0xFF, 63}};
    HeadlessRun run;
    ForEachCase(cases, [&](const Case& c) {
        // Green stays at 63 while red and blue vary, so swapped components show. For 0x95, binary
        // 10010101, the low six bits are 010101, or 0x15.
        WriteDacEntry(200, c.written, 0x3F, c.written);
        std::uint8_t red, green, blue;
        ReadDacEntry(200, red, green, blue);
        EXPECT_EQ(red, c.read) << int(c.written);
        EXPECT_EQ(green, 63);
        EXPECT_EQ(blue, c.read);
    });
}

TEST(Dac, SavePaletteCopiesAllEntriesWithoutWaitingOrChangingThem) {
    HeadlessRun run;
    LoadDac(DistinctPalette());
    const pc::Ticks start = run.Now();
    SavePalette();
    EXPECT_EQ(run.Now() - start, 256 * (pc::kPortWriteCost + 3 * pc::kPortReadCost))
        << "one index write and three reads per entry, no retrace wait";
    EXPECT_EQ(SavedPalette, DistinctPalette());
    EXPECT_EQ(DacContents(run), DistinctPalette());
}

TEST(Dac, BlackOutDarkensEveryEntryWithinOneVerticalBlank) {
    HeadlessRun run;
    LoadDac(DistinctPalette());
    run.Machine().Advance(pc::kTicksPerFrame / 2);
    BlackOutPalette();
    EXPECT_EQ(DacContents(run), PaletteTable{}) << "entry 0 included";

    // Line numbers restart at 0 with each frame, so writes running on into the next picture would
    // give a small line here.
    const int line = LineOf(run.Now());
    EXPECT_GE(line, pc::kRetraceStartLine);
    EXPECT_LT(line, pc::kLinesPerFrame) << "all 256 writes fall before the next picture";
    const std::size_t before = run.Frames().size();
    run.Machine().Advance(pc::kTicksPerFrame);
    ASSERT_EQ(run.Frames().size(), before + 1);
    for (const auto& row : run.Frames().back().rowColours)
        for (const pc::Rgb& colour : row) EXPECT_EQ(colour, (pc::Rgb{0, 0, 0}));
}
