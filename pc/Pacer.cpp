/*
 * Converts between ticks and wall-clock durations, and measures virtual time's lead from a base
 * pair of moments.
 */
#include "pc/Pacer.h"

namespace pc {

std::chrono::nanoseconds ToDuration(Ticks ticks) {
    const Ticks us = ticks / kTicksPerMicrosecond, rest = ticks % kTicksPerMicrosecond;
    return std::chrono::nanoseconds(us * 1000 + rest * 1000 / kTicksPerMicrosecond);
}

Ticks ToTicks(std::chrono::nanoseconds duration) {
    const std::int64_t ns = duration.count();
    return ns / 1000 * kTicksPerMicrosecond + ns % 1000 * kTicksPerMicrosecond / 1000;
}

std::chrono::nanoseconds Pacer::Ahead(Ticks now, WallTime wall) {
    // At 130 ms behind, past the limit of 100, the base moves here and the answer is 0; at 80 it
    // is -80 ms.
    if (!started_ || wall - (baseWall_ + ToDuration(now - baseTicks_)) > kStallLimit) {
        started_ = true;
        baseTicks_ = now;
        baseWall_ = wall;
    }
    return baseWall_ + ToDuration(now - baseTicks_) - wall;
}

}  // namespace pc
