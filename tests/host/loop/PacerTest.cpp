/*
 * Checks how the program's virtual clock, counted in ticks, is held against the wall clock, using
 * wall times made up from a fixed start. A pacer measures from a base, one virtual and one wall
 * time that belong together, so the calls within a test build on each other and their order
 * matters. The last test needs no pacer: it hands PlanPacing whole states and checks the step that
 * comes back.
 */
#include <gtest/gtest.h>

#include "host/loop/Pacer.h"
#include "tests/support/CaseTable.h"

using namespace std::chrono_literals;

TEST(Pacer, SaysHowFarTheProgramIsAheadAndStartsAfreshAfterAStall) {
    loop::Pacer pacer;
    const loop::WallTime start{};
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(500), start), 0ns) << "the first call sets the base";
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(510), start + 4ms), 6ms);
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(520), start + 50ms), -30ms) << "behind, within the limit";
    // A stall longer than the limit: no racing to catch up.
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(530), start + 1s), 0ns);
    // The stall moved the base to 530 ms at start + 1s, so the lead is 2 - 1 = 1 ms; from the
    // first base it would be 32 - 1001 = -969 ms.
    EXPECT_EQ(pacer.Ahead(pc::Milliseconds(532), start + 1s + 1ms), 1ms);
}

TEST(Pacer, TicksAndDurationsConvertExactly) {
    EXPECT_EQ(loop::ToDuration(pc::Milliseconds(3)), 3ms);
    EXPECT_EQ(loop::ToDuration(pc::kTicksPerFrame), 14'268'060ns);  // 70.087 frames a second
    EXPECT_EQ(loop::ToTicks(7ms), pc::Milliseconds(7));
    EXPECT_EQ(loop::ToDuration(pc::Milliseconds(3'600'000) * 24), 24h) << "no overflow in a day";
}

TEST(Pacer, WaitingForAKeyVirtualTimeMayLagUpToTheCatchUpLimit) {
    loop::Pacer pacer;
    const loop::WallTime start{};
    const pc::Ticks t0 = pc::Milliseconds(1000);
    EXPECT_EQ(pacer.WallNow(t0, start, false), t0) << "the first call sets the base";
    EXPECT_EQ(pacer.WallNow(t0, start + 600ms, true), t0 + pc::Milliseconds(600)) << "blocked: the lag is kept";
    // Same moment as the call before, but running: the base moves to t0 at start + 600ms, and the
    // next call counts its 3 s from there.
    EXPECT_EQ(pacer.WallNow(t0, start + 600ms, false), t0) << "running: a stall, counted afresh";
    // 3000 ms of lag is cut to 1000, which shifts the base; the two conversions after this use the
    // shifted base and must undo each other.
    EXPECT_EQ(pacer.WallNow(t0, start + 600ms + 3s, true), t0 + pc::Milliseconds(1000))
        << "beyond the catch-up limit: the lag cut to it";
    EXPECT_EQ(pacer.ToVirtual(start + 600ms + 3s + 7ms), t0 + pc::Milliseconds(1007));
    EXPECT_EQ(pacer.ToWall(t0 + pc::Milliseconds(1007)), start + 600ms + 3s + 7ms);
}

namespace {

constexpr pc::Ticks kFrame = pc::kTicksPerFrame;
const pc::Ticks kNow = pc::Milliseconds(10'000);
pc::Ticks Ms(double ms) { return pc::Ticks(ms * double(pc::kTicksPerMillisecond)); }

}  // namespace

TEST(Pacer, PacingDecisions) {
    struct Case {
        const char* name;
        // Virtual time comes first and the wall clock second, so a wall of kNow - Ms(9) is a 9 ms
        // lead. That is less than a frame (about 14.27 ms) and is slept off even when a key came;
        // a lead of 60 ms is dropped by a restart, unless an edge is due.
        loop::PacingState state;
        bool restart;
        pc::Ticks sleepUntil;  // the wall clock to sleep to; none if not past state.wall
        pc::Ticks callBackAt;
    } cases[] = {
        // Running: the lead is slept off, then the program goes on.
        {"running ahead: sleep until the frame is due", {kNow, kNow - Ms(9)}, false, kNow, kNow + loop::kLeadLimit},
        {"running behind: no sleep", {kNow, kNow + Ms(30)}, false, kNow, kNow + loop::kLeadLimit},
        {"running, an Escape window ends first: wake for it", {kNow, kNow - Ms(9), false, pc::kNever, kNow - Ms(4)},
         false, kNow - Ms(4), kNow + loop::kLeadLimit},
        {"running, an Escape window ends later: called back for it",
         {kNow, kNow + Ms(1), false, pc::kNever, kNow + Ms(20)}, false, kNow, kNow + Ms(20)},
        {"running, a key came less than a frame ahead: still sleep",
         {kNow, kNow - Ms(9), false, pc::kNever, pc::kNever, pc::kNever, true}, false, kNow, kNow + loop::kLeadLimit},
        {"running, a key came far ahead: count afresh and go on",
         {kNow, kNow - Ms(60), false, pc::kNever, pc::kNever, pc::kNever, true}, true, 0, kNow + loop::kLeadLimit},
        {"running, a key came far ahead of a frame or tone edge due: it waits for the edge",
         {kNow, kNow - Ms(60), false, pc::kNever, pc::kNever, pc::kNever, true, true}, false, kNow,
         kNow + loop::kLeadLimit},
        {"running behind the wall clock, a key held for later", {kNow, kNow + Ms(5), false, pc::kNever, pc::kNever, kNow + Ms(3)},
         false, kNow, kNow + Ms(3)},
        // Blocked: never ahead of the wall clock; asleep until something can change.
        {"blocked, a still screen: until input", {kNow, kNow, true}, false, pc::kNever, kNow},
        {"blocked, blinking text: until the blink", {kNow, kNow + Ms(1), true, kNow + 7 * kFrame}, false,
         kNow + 7 * kFrame, kNow + Ms(1)},
        {"blocked, the blink is due", {kNow, kNow + 7 * kFrame + Ms(0.1), true, kNow + 7 * kFrame}, false,
         kNow + 7 * kFrame, kNow + 7 * kFrame},
        {"blocked, a key came at the wall clock's now", {kNow, kNow + Ms(80), true, pc::kNever, pc::kNever, kNow + Ms(80)},
         false, kNow + Ms(80), kNow + Ms(80)},
        {"blocked, an Escape window open", {kNow, kNow + Ms(5), true, pc::kNever, kNow + Ms(25)}, false, kNow + Ms(25),
         kNow + Ms(5)},
        {"blocked while still ahead: asleep until the blink", {kNow, kNow - Ms(6), true, kNow + 16 * kFrame}, false,
         kNow + 16 * kFrame, kNow},
        {"blocked while still ahead, an Escape window ends first", {kNow, kNow - Ms(6), true, pc::kNever, kNow - Ms(2)},
         false, kNow - Ms(2), kNow},
    };
    ForEachCase(cases, [](const Case& c) {
        const loop::PacingStep step = loop::PlanPacing(c.state);
        EXPECT_EQ(step.restart, c.restart);
        if (!c.restart) {
            // A restart drops the lead instead of sleeping it off, so the 0 in that row is not
            // compared.
            EXPECT_EQ(step.sleepUntil, c.sleepUntil);
        }
        // A time equal to the wall clock is no sleep: with a key and the wall clock both at kNow +
        // 80 ms, the program goes on at once.
        EXPECT_EQ(step.Sleeps(c.state.wall), !c.restart && c.sleepUntil > c.state.wall);
        if (!step.Sleeps(c.state.wall)) {
            // Compared only for steps that do not sleep; the value in a sleeping row is not looked
            // at.
            EXPECT_EQ(step.callBackAt, c.callBackAt);
        }
    });
}
