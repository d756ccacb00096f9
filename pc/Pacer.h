#pragma once

#include <chrono>

#include "pc/VirtualTime.h"

namespace pc {

using WallClock = std::chrono::steady_clock;
using WallTime = WallClock::time_point;

// For hosts that run the program live: keeps the emulated PC's virtual time
// in step with the wall clock. It says how far the program has run ahead,
// which the host then sleeps off. After a stall (a slow terminal, a stopped
// process) it starts counting afresh rather than letting the program race to
// catch up.
class Pacer {
public:
    static constexpr std::chrono::milliseconds kStallLimit{100};

    // How far virtual time `now` is ahead of the wall clock at `wall`;
    // negative when behind.
    std::chrono::nanoseconds Ahead(Ticks now, WallTime wall);

private:
    bool started_ = false;
    Ticks baseTicks_ = 0;
    WallTime baseWall_{};
};

std::chrono::nanoseconds ToDuration(Ticks ticks);
Ticks ToTicks(std::chrono::nanoseconds duration);

}  // namespace pc
