/*
 * Virtual time is measured from a base, a tick count paired with a wall instant, set on the first
 * call and after a stall.
 */
#include "host/terminal/Pacer.h"

namespace terminal {

std::chrono::nanoseconds ToDuration(pc::Ticks ticks) {
    const pc::Ticks us = ticks / pc::kTicksPerMicrosecond, rest = ticks % pc::kTicksPerMicrosecond;
    return std::chrono::nanoseconds(us * 1000 + rest * 1000 / pc::kTicksPerMicrosecond);
}

pc::Ticks ToTicks(std::chrono::nanoseconds duration) {
    const std::int64_t ns = duration.count();
    return ns / 1000 * pc::kTicksPerMicrosecond + ns % 1000 * pc::kTicksPerMicrosecond / 1000;
}

std::chrono::nanoseconds Pacer::Ahead(pc::Ticks now, Instant wall) {
    // A lag of exactly 100 ms keeps the base; beyond it the base moves here and the result is
    // zero.
    if (!started_ || wall - (baseWall_ + ToDuration(now - baseTicks_)) > kStallLimit) {
        started_ = true;
        baseTicks_ = now;
        baseWall_ = wall;
    }
    return baseWall_ + ToDuration(now - baseTicks_) - wall;
}

}  // namespace terminal
