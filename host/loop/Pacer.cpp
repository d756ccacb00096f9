/*
 * Holds one pair of base points, a tick count and a wall time that stand for the same moment, and
 * converts either clock to the other by its distance from them. Ahead and WallNow move the pair on
 * first use or past their lag limit; PlanPacing keeps no state and decides from its argument
 * alone.
 */
#include "host/loop/Pacer.h"

#include <algorithm>

namespace loop {

std::chrono::nanoseconds Pacer::Ahead(pc::Ticks now, WallTime wall) {
    if (!started_ || wall - ToWall(now) > kStallLimit) Restart(now, wall);
    return ToWall(now) - wall;
}

pc::Ticks Pacer::WallNow(pc::Ticks now, WallTime wall, bool blocked) {
    // At a lag of 5 s a blocked program gets `now` + 1 s, a running one just `now`.
    const std::chrono::nanoseconds limit = blocked ? std::chrono::nanoseconds(kCatchUpLimit) : kStallLimit;
    if (!started_)
        Restart(now, wall);
    else if (wall - ToWall(now) > limit)
        Restart(blocked ? now + ToTicks(limit) : now, wall);
    return ToVirtual(wall);
}

void Pacer::Restart(pc::Ticks now, WallTime wall) {
    started_ = true;
    baseTicks_ = now;
    baseWall_ = wall;
}

pc::Ticks Pacer::ToVirtual(WallTime wall) const { return baseTicks_ + ToTicks(wall - baseWall_); }

WallTime Pacer::ToWall(pc::Ticks virtualTime) const {
    return baseWall_ + std::chrono::duration_cast<WallClock::duration>(ToDuration(virtualTime - baseTicks_));
}

PacingStep PlanPacing(const PacingState& state) {
    PacingStep step;
    if (state.blocked) {
        // At the block virtual time may still be ahead: it waits for the wall
        // clock first, but an Escape window ends when it ends.
        const pc::Ticks wake = std::min(state.nextChange, state.keyDue);
        step.sleepUntil = std::min(state.deadline, std::max(state.now, wake));
        // With `now` 100, `wall` 500 and `wake` 300 there is no sleep, and the PC runs on to 300,
        // not 500.
        step.callBackAt = std::max(state.now, std::min(wake, state.wall));
        return step;
    }
    step.restart = state.keysCame && !state.moment && state.now - state.wall > pc::kTicksPerFrame;
    step.sleepUntil = std::min(state.now, state.deadline);
    // A deadline already reached is dropped, or the call back would come with no virtual time
    // passed.
    const pc::Ticks deadline = state.deadline > state.now ? state.deadline : pc::kNever;
    step.callBackAt = std::min({state.keyDue, deadline, state.now + kLeadLimit});
    return step;
}

}  // namespace loop
