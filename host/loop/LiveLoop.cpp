#include "host/loop/LiveLoop.h"

#include <algorithm>
#include <utility>

namespace common {

namespace {

constexpr std::chrono::nanoseconds kFramePeriod = ToDuration(pc::kTicksPerFrame);

// A frame the beam ended, rather than the screen shown at once as the program blocked.
bool EndedByTheBeam(const pc::Frame& frame) { return frame.time == pc::PresentationTime(frame.number); }

}  // namespace

LiveLoop::LiveLoop(LivePort& port, LoopTiming timing) : port_(port), timing_(timing), lastWait_(port.Now()) {}

// Sleeps as the pacing rules say, with an eye on the port all the while;
// returns to the program when it is to go on.
pc::Ticks LiveLoop::Service(pc::KeyboardLine& keyboard, pc::Ticks now) {
    now_ = now;
    // Called for keys that came while a frame waited for its moment: they
    // came in this call, as it were.
    const bool forKeys = std::exchange(keysWaitForService_, false);
    // Before the time it asked for, the PC calls at a moment of its own: a
    // frame that looks different, a tone's start or end, or a block.
    const bool calledEarly = now < askedFor_ && !forKeys;
    // Called only so that the platform gets its turn (LoopTiming::longestRun),
    // short of where the pacing asked to be called: the lead stands.
    const bool forTheTurn = !calledEarly && now < leadUntil_;
    bool keysCame = forKeys;
    // The port is asked for input after every wait, and before the program
    // goes on; not before a sleep, which input that came ends at once anyway
    // (on a terminal each look costs the kernel a flush of its input).
    bool looked = false;
    for (;;) {
        const WallTime wall = port_.Now();
        PacingState state;
        state.now = now;
        state.wall = pacer_.WallNow(now, wall, keyboard.ProgramWaitsForKey());
        if (looked) keysCame = TakeInput(std::max(now, state.wall)) || keysCame;
        if (inputEnded_ && !keyboard.BreakPending()) keyboard.Deliver(pc::EndOfInputEvent);
        DeliverDueKeys(keyboard, now);

        state.blocked = keyboard.ProgramWaitsForKey();
        if (state.blocked && late_) {
            // Nothing later can come while the program waits.
            Draw(*late_);
            late_.reset();
        }
        if (state.blocked) state.nextChange = NextChangeWhileBlocked(keyboard);
        if (deadline_) state.deadline = pacer_.ToVirtual(*deadline_);
        if (!held_.empty()) state.keyDue = held_.front().at;
        state.keysCame = keysCame;
        state.moment = calledEarly || toneHz_ != 0;
        const PacingStep step = PlanPacing(state);
        if (step.restart) pacer_.Restart(now, wall);
        const bool keepLead = forTheTurn && !state.blocked && !keysCame && held_.empty() && !deadline_;
        if (!keepLead && WorthSleeping(step, state, wall)) {
            Wait(step.sleepUntil == pc::kNever ? std::nullopt : std::optional(pacer_.ToWall(step.sleepUntil)));
            looked = true;
            continue;
        }
        if (TurnDue(wall)) {
            Wait(wall);
            looked = true;
            continue;
        }
        if (!std::exchange(looked, true)) continue;
        askedFor_ = leadUntil_ = keepLead ? leadUntil_ : step.callBackAt;
        if (timing_.longestRun && !state.blocked) askedFor_ = std::min(askedFor_, now + ToTicks(*timing_.longestRun));
        return askedFor_;
    }
}

// Keys come with the time they land at: the wall clock's now, or `landsAt`
// when virtual time is ahead of it. None is due later, whatever the pacer
// restarted. Returns whether any came.
bool LiveLoop::TakeInput(pc::Ticks landsAt) {
    LivePort::Input input = port_.TakeInput();
    for (HeldKey& key : held_) key.at = std::min(key.at, landsAt);
    for (const pc::KeyEvent& event : input.keys) held_.push_back({landsAt, event});
    deadline_ = input.deadline;
    inputEnded_ = inputEnded_ || input.ended;
    return !input.keys.empty();
}

void LiveLoop::DeliverDueKeys(pc::KeyboardLine& keyboard, pc::Ticks now) {
    while (!held_.empty() && held_.front().at <= now) {
        keyboard.Deliver(held_.front().event);
        held_.pop_front();
    }
}

pc::Ticks LiveLoop::NextChangeWhileBlocked(const pc::KeyboardLine& keyboard) const {
    const pc::Ticks next = keyboard.NextVisibleChange();
    return ownBlink_ ? std::min(next, pc::PresentationTime(*ownBlink_)) : next;
}

// On the wall clock's own terms: a sleep that would end where the wall clock
// stands, a tick of virtual time on, is none.
bool LiveLoop::WorthSleeping(const PacingStep& step, const PacingState& state, WallTime wall) const {
    if (!step.Sleeps(state.wall)) return false;
    if (step.sleepUntil == pc::kNever) return true;
    const WallTime until = pacer_.ToWall(step.sleepUntil);
    return until > wall && (state.blocked || until - wall >= timing_.shortestSleep);
}

bool LiveLoop::TurnDue(WallTime wall) const { return timing_.longestRun && wall - lastWait_ >= *timing_.longestRun; }

void LiveLoop::Wait(std::optional<WallTime> until) {
    port_.Wait(until);
    lastWait_ = port_.Now();
}

void LiveLoop::Present(const pc::Frame& frame) {
    if (pacer_.Started()) {
        // The screen as the program blocked, and a blink the port draws (a
        // moment the PC knows nothing of), look different: each is shown at
        // its own moment on the wall clock, as the PC's service call before
        // any other such frame makes sure.
        if (!EndedByTheBeam(frame))
            SleepUntil(frame.time, false);
        else if (ownBlink_ && frame.number >= *ownBlink_)
            SleepUntil(frame.time, true);
        if (EndedByTheBeam(frame) && Late(frame, port_.Now())) {
            late_ = frame;
            return;
        }
    }
    late_.reset();
    // The port already shows what this frame would: nothing to draw, unless
    // it blinks the picture itself and a blink of its own is due.
    if (drawn_ && !pc::LooksDifferent(frame, *drawn_) && !(ownBlink_ && frame.number >= *ownBlink_)) return;
    Draw(frame);
}

// `keysEndIt`: the frames before a blink of the port's own look alike to the
// PC, which calls no service for them, so a key that comes while the blink
// waits for its moment ends the wait, and the PC is asked for a service call
// at once, which takes it as it came. The blink is shown then.
void LiveLoop::SleepUntil(pc::Ticks at, bool keysEndIt) {
    const WallTime due = pacer_.ToWall(at);
    for (WallTime wall = port_.Now(); due > wall && due - wall >= timing_.shortestSleep; wall = port_.Now()) {
        Wait(due);
        if (TakeInput(at) && keysEndIt) {
            keysWaitForService_ = true;
            return;
        }
    }
}

void LiveLoop::Draw(const pc::Frame& frame) {
    port_.Draw(frame);
    drawn_ = frame;
    ownBlink_ = port_.NextBlinkOfItsOwn(frame);
}

bool LiveLoop::Late(const pc::Frame& frame, WallTime wall) const {
    return wall - pacer_.ToWall(frame.time) > kFramePeriod;
}

// A tone is heard at its moment on the wall clock: the service call before it
// slept until then, or the program is a little ahead and the port schedules it.
void LiveLoop::SetTone(int hz, pc::Ticks at) {
    toneHz_ = hz;
    port_.SetSpeaker(hz, WallOf(at));
}

void LiveLoop::Bell() { port_.RingBell(port_.Now()); }

WallTime LiveLoop::WallOf(pc::Ticks at) { return pacer_.Started() ? pacer_.ToWall(at) : port_.Now(); }

}  // namespace common
