#pragma once

#include <chrono>

#include "pc/VirtualTime.h"

namespace pc {

using WallClock = std::chrono::steady_clock;
using WallTime = WallClock::time_point;

// For hosts that run the program live: keeps the emulated PC's virtual time
// in step with the wall clock, as a mapping from one to the other. After a
// stall (a slow terminal, a stopped process) it starts counting afresh rather
// than letting the program race to catch up.
class Pacer {
public:
    static constexpr std::chrono::milliseconds kStallLimit{100};
    // While the program waits for a key virtual time lags the wall clock by
    // design, and is brought up to it when the key comes; beyond this much
    // there is nothing worth catching up with, and the lag is cut to it. So a
    // long wait still ends a long while after it began, as the program sees
    // it (a key typed anew after a pause is told from a held key's repeat).
    static constexpr std::chrono::seconds kCatchUpLimit{1};

    // How far virtual time `now` is ahead of the wall clock at `wall`;
    // negative when behind.
    std::chrono::nanoseconds Ahead(Ticks now, WallTime wall);

    // The wall clock at `wall` in virtual time. Counting starts afresh at
    // `now` the first time, and when the wall clock has got further ahead
    // than the limit for a running program; for a blocked one, further ahead
    // than the catch-up limit, at that limit after `now`.
    Ticks WallNow(Ticks now, WallTime wall, bool blocked);

    // From now on the wall clock at `wall` stands for virtual time `now`.
    void Restart(Ticks now, WallTime wall);

    // Between the two clocks as they stand; only after the first WallNow.
    Ticks ToVirtual(WallTime wall) const;
    WallTime ToWall(Ticks virtualTime) const;

private:
    bool started_ = false;
    Ticks baseTicks_ = 0;
    WallTime baseWall_{};
};

std::chrono::nanoseconds ToDuration(Ticks ticks);
Ticks ToTicks(std::chrono::nanoseconds duration);

// What a live host is told at a service call, all in virtual time (the wall
// clock through the pacer).
struct PacingState {
    Ticks now = 0;              // virtual time
    Ticks wall = 0;             // the wall clock
    bool blocked = false;       // the program waits in a key read with nothing queued
    Ticks nextChange = kNever;  // when blocked: the next frame that can look different
    Ticks deadline = kNever;    // the host's own next moment, as the end of an Escape window
    Ticks keyDue = kNever;      // the earliest key read and not yet delivered
    bool keysCame = false;      // keys came while this service call slept
};

// What the host does about it: sleep until the wall clock reaches
// `sleepUntil` (waking early for input), or else return to the program and be
// called again at `callBackAt`.
struct PacingStep {
    bool restart = false;  // forget how far virtual time ran ahead: the wall clock stands at `now`
    Ticks sleepUntil = 0;
    Ticks callBackAt = kNever;
    bool Sleeps(Ticks wall) const { return !restart && sleepUntil > wall; }
};

// The pacing rules, as a pure function:
//   - Running: virtual time sheds its lead, so that what the program does now
//     is seen at its own wall-clock moment. It may run ahead again until the
//     next call: the next frame that looks different, or kLeadLimit while
//     nothing does. A key that comes while it is more than a frame ahead
//     restarts the count, so that the answer to it is not held back.
//   - Blocked: virtual time never runs ahead of the wall clock. The host
//     sleeps until the screen can next change, its own deadline or input; a
//     key lands at the wall clock's moment.
PacingStep PlanPacing(const PacingState& state);

// How far virtual time may run ahead while nothing that can be seen changes.
inline constexpr Ticks kLeadLimit = Milliseconds(250);

}  // namespace pc
