/*
 * Checks how the pacer compares the program's virtual time with wall time, and that ticks convert
 * to durations and back without loss.
 */
#include <gtest/gtest.h>

#include "pc/Pacer.h"

using namespace std::chrono_literals;

TEST(Pacer, SaysHowFarTheProgramIsAheadAndStartsAfreshAfterAStall) {
    pc::Pacer pacer;
    const pc::WallTime start{};
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(500), start), 0ns) << "the first call sets the base";
    // Since the base, the program has run 10 ms and the wall 4 ms, so it is 6 ms ahead.
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(510), start + 4ms), 6ms);
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(520), start + 50ms), -30ms) << "behind, within the limit";
    // A stall longer than the limit: no racing to catch up.
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(530), start + 1s), 0ns);
    // Measured from the base the stall reset: 2 ms of program less 1 ms of wall.
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(532), start + 1s + 1ms), 1ms);
}

TEST(Pacer, TicksAndDurationsConvertExactly) {
    EXPECT_EQ(pc::ToDuration(pc::Milliseconds(3)), 3ms);
    EXPECT_EQ(pc::ToDuration(pc::kTicksPerFrame), 14'268'060ns);  // 70.087 frames a second
    EXPECT_EQ(pc::ToTicks(7ms), pc::Milliseconds(7));
    EXPECT_EQ(pc::ToDuration(pc::Milliseconds(3'600'000) * 24), 24h) << "no overflow in a day";
}
