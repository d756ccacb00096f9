/*
 * Checks pacing arithmetic on made-up instants, without sleeping: program time gained since a base
 * is set against wall time gained, and ticks convert to durations and back.
 */
#include <gtest/gtest.h>

#include "host/terminal/Pacer.h"

using namespace std::chrono_literals;

TEST(Pacer, SaysHowFarTheProgramIsAheadAndStartsAfreshAfterAStall) {
    terminal::Pacer pacer;
    const terminal::Instant start{};
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(500), start), 0ns) << "the first call sets the base";
    // Program time gained 10 ms since the base and the wall clock 4 ms, hence 6 ms ahead.
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(510), start + 4ms), 6ms);
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(520), start + 50ms), -30ms) << "behind, within the limit";
    // A stall longer than the limit: no racing to catch up.
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(530), start + 1s), 0ns);
    // Measured from the stalled call, now the base: 2 ms gained less 1 ms elapsed.
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(532), start + 1s + 1ms), 1ms);
}

TEST(Pacer, TicksAndDurationsConvertExactly) {
    EXPECT_EQ(terminal::ToDuration(pc::Milliseconds(3)), 3ms);
    EXPECT_EQ(terminal::ToDuration(pc::kTicksPerFrame), 14'268'060ns);  // 70.087 frames a second
    EXPECT_EQ(terminal::ToTicks(7ms), pc::Milliseconds(7));
    EXPECT_EQ(terminal::ToDuration(pc::Milliseconds(3'600'000) * 24), 24h) << "no overflow in a day";
}
