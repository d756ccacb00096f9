#pragma once

#include <chrono>

#include "pc/VirtualTime.h"

namespace loop {

// The clock a live host keeps virtual time in step with: it never jumps.
using WallClock = std::chrono::steady_clock;
using WallTime = WallClock::time_point;

// Between virtual ticks and the wall clock's units, exactly and without
// overflow for a day's run.
constexpr std::chrono::nanoseconds ToDuration(pc::Ticks ticks) {
    const pc::Ticks us = ticks / pc::kTicksPerMicrosecond, rest = ticks % pc::kTicksPerMicrosecond;
    return std::chrono::nanoseconds(us * 1000 + rest * 1000 / pc::kTicksPerMicrosecond);
}

constexpr pc::Ticks ToTicks(std::chrono::nanoseconds duration) {
    const std::int64_t ns = duration.count();
    return ns / 1000 * pc::kTicksPerMicrosecond + ns % 1000 * pc::kTicksPerMicrosecond / 1000;
}

}  // namespace loop
