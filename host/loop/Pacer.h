#pragma once

#include <chrono>

#include "host/loop/WallClock.h"
#include "pc/VirtualTime.h"

namespace loop {

// Keeps the emulated PC's virtual time in step with the wall clock, as a
// mapping from one to the other. After a stall (a slow terminal, a stopped
// process) it starts counting afresh rather than letting the program race to
// catch up.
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
    std::chrono::nanoseconds Ahead(pc::Ticks now, WallTime wall);

    // The wall clock at `wall` in virtual time. Counting starts afresh at
    // `now` the first time, and when the wall clock has got further ahead
    // than the limit for a running program; for a blocked one, further ahead
    // than the catch-up limit, at that limit after `now`.
    pc::Ticks WallNow(pc::Ticks now, WallTime wall, bool blocked);

    // From now on the wall clock at `wall` stands for virtual time `now`.
    void Restart(pc::Ticks now, WallTime wall);

    // Between the two clocks as they stand; only once started.
    bool Started() const { return started_; }
    pc::Ticks ToVirtual(WallTime wall) const;
    WallTime ToWall(pc::Ticks virtualTime) const;

private:
    bool started_ = false;
    pc::Ticks baseTicks_ = 0;
    WallTime baseWall_{};
};

// What the live loop knows at a service call, all in virtual time (the wall
// clock through the pacer).
struct PacingState {
    pc::Ticks now = 0;              // virtual time
    pc::Ticks wall = 0;             // the wall clock
    bool blocked = false;           // the program waits in a key read with nothing queued
    pc::Ticks nextChange = pc::kNever;  // when blocked: the next frame that can look different
    pc::Ticks deadline = pc::kNever;    // the host's own next moment, as the end of an Escape window
    pc::Ticks keyDue = pc::kNever;      // the earliest key taken and not yet delivered
    bool keysCame = false;          // keys came during this service call
    // `now` must be reached on the wall clock: a frame that looks different
    // or a tone's start or end is due, or a tone sounds.
    bool moment = false;
};

// What the loop does about it: sleep until the wall clock reaches
// `sleepUntil` (waking early for input), or else return to the program and be
// called again at `callBackAt`.
struct PacingStep {
    bool restart = false;  // forget how far virtual time ran ahead: the wall clock stands at `now`
    pc::Ticks sleepUntil = 0;
    pc::Ticks callBackAt = pc::kNever;
    bool Sleeps(pc::Ticks wall) const { return !restart && sleepUntil > wall; }
};

// The pacing rules, as a pure function:
//   - Running: virtual time sheds its lead, so that what the program does now
//     is seen and heard at its own wall-clock moment. It may run ahead again
//     until the next call: the next frame that looks different or tone edge,
//     or kLeadLimit while nothing does. A key that comes while it is more
//     than a frame ahead, over a lead in which nothing could be seen or heard,
//     restarts the count, so that the answer to it is not held back; a key
//     that comes before a moment is due waits for it (a key typed during a
//     beep waits for its end).
//   - Blocked: virtual time never runs ahead of the wall clock. The loop
//     sleeps until the screen can next change, its own deadline or input; a
//     key lands at the wall clock's moment.
PacingStep PlanPacing(const PacingState& state);

// How far virtual time may run ahead while nothing that can be seen changes:
// each time it gets there the host sleeps once, so a screen that holds still
// wakes it once a second.
inline constexpr pc::Ticks kLeadLimit = pc::Milliseconds(1000);

}  // namespace loop
