#pragma once

#include <chrono>

#include "host/terminal/KeyDecoder.h"
#include "pc/VirtualTime.h"

namespace terminal {

// Keeps the emulated PC's virtual time in step with the wall clock: it says
// how far the program has run ahead, which the host then sleeps off. After a
// stall (a slow terminal, a stopped process) it starts counting afresh rather
// than letting the program race to catch up.
class Pacer {
public:
    static constexpr std::chrono::milliseconds kStallLimit{100};

    // How far virtual time `now` is ahead of the wall clock at `wall`;
    // negative when behind.
    std::chrono::nanoseconds Ahead(pc::Ticks now, Instant wall);

private:
    bool started_ = false;
    pc::Ticks baseTicks_ = 0;
    Instant baseWall_{};
};

std::chrono::nanoseconds ToDuration(pc::Ticks ticks);
pc::Ticks ToTicks(std::chrono::nanoseconds duration);

}  // namespace terminal
