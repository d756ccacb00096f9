#include "host/loop/LiveLoop.h"

#include <algorithm>
#include <utility>

namespace loop {

namespace {

constexpr std::chrono::nanoseconds kFramePeriod = ToDuration(pc::kTicksPerFrame);

// A frame the beam ended, rather than the screen shown at once as the program blocked.
bool EndedByTheBeam(const pc::Frame& frame) { return frame.time == pc::PresentationTime(frame.number); }

}  // namespace

LiveLoop::LiveLoop(LivePort& port, LoopTiming timing)
    : port_(port), timing_(timing), shown_(port.Sight()), lastWait_(port.Now()) {}

LiveLoop::Occasion LiveLoop::OccasionAt(pc::Ticks now) const {
    if (now < askedFor_) return Occasion::Moment;
    return now < leadUntil_ ? Occasion::Turn : Occasion::Asked;
}

// Sleeps as the pacing rules say, with an eye on the port all the while;
// returns to the program when it is to go on.
pc::Ticks LiveLoop::Service(pc::KeyboardLine& keyboard, pc::Ticks now) {
    now_ = now;
    const Occasion occasion = OccasionAt(now);
    // Keys that came while a frame waited for its moment came in this call, as it were.
    bool keysCame = std::exchange(keysSinceService_, false);
    const bool framesPaced = std::exchange(framesPacedSinceService_, false);
    // The port is asked for input after every wait (its answer), and before
    // the program goes on; not before a sleep, which input that came ends at
    // once anyway (on a terminal each look costs the kernel a flush of its input).
    std::optional<LivePort::Input> seen;
    for (bool looked = false;;) {
        const WallTime wall = port_.Now();
        PacingState state;
        state.now = now;
        state.wall = pacer_.WallNow(now, wall, keyboard.ProgramWaitsForKey());
        if (seen) keysCame = Take(*std::exchange(seen, std::nullopt), std::max(now, state.wall)) || keysCame;
        if (inputEnded_ && !keyboard.BreakPending()) keyboard.Deliver(pc::EndOfInputEvent);
        DeliverDueKeys(keyboard, now);

        state.blocked = keyboard.ProgramWaitsForKey();
        if (state.blocked && owed_) {
            // Nothing later can come while the program waits.
            Draw(*owed_);
            owed_.reset();
        }
        if (state.blocked) state.nextChange = NextChangeWhileBlocked(keyboard);
        if (deadline_) state.deadline = pacer_.ToVirtual(*deadline_);
        if (!held_.empty()) state.keyDue = held_.front().at;
        state.keysCame = keysCame;
        state.moment = occasion == Occasion::Moment || toneHz_ != 0;
        const PacingStep step = PlanPacing(state);
        if (step.restart) pacer_.Restart(now, wall);
        const bool quiet = !state.blocked && !keysCame && held_.empty() && !deadline_;
        // Called only so that the platform gets its turn: the lead stands.
        const bool keepLead = occasion == Occasion::Turn && quiet;
        // At the lead limit with the screen changing, each frame slept for at
        // its moment: the program is no more than a frame ahead, and the next
        // such frame sleeps for it. A sleep now would be a wake-up more.
        const bool pacedByFrames = occasion == Occasion::Asked && framesPaced && quiet && toneHz_ == 0;
        if (!keepLead && !pacedByFrames && WorthSleeping(step, state, wall)) {
            seen = Wait(step.sleepUntil == pc::kNever ? std::nullopt : std::optional(pacer_.ToWall(step.sleepUntil)));
            looked = true;
            continue;
        }
        if (TurnDue(wall)) {
            seen = Wait(wall);
            looked = true;
            continue;
        }
        if (!std::exchange(looked, true)) {
            seen = port_.TakeInput();
            continue;
        }
        askedFor_ = leadUntil_ = keepLead ? leadUntil_ : step.callBackAt;
        if (timing_.longestRun && !state.blocked) askedFor_ = std::min(askedFor_, now + ToTicks(*timing_.longestRun));
        return askedFor_;
    }
}

// Keys come with the time they land at: the wall clock's now, or `landsAt`
// when virtual time is ahead of it. None is due later, whatever the pacer
// restarted. A port that lost its picture is given it again whole. Returns
// whether any keys came.
bool LiveLoop::Take(const LivePort::Input& input, pc::Ticks landsAt) {
    for (HeldKey& key : held_) key.at = std::min(key.at, landsAt);
    for (const pc::KeyEvent& event : input.keys) held_.push_back({landsAt, event});
    deadline_ = input.deadline;
    inputEnded_ = inputEnded_ || input.ended;
    if (input.redraw && shown_.Shown()) {
        shown_.Forget();
        Draw(*shown_.Shown());
    }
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
    const std::optional<std::uint64_t> blink = shown_.NextBlink();
    return blink ? std::min(next, pc::PresentationTime(*blink)) : next;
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

LivePort::Input LiveLoop::Wait(std::optional<WallTime> until) {
    LivePort::Input input = port_.Wait(until);
    if (timing_.longestRun) lastWait_ = input.reachedUntil ? *until : port_.Now();
    return input;
}

// Each frame that the port shows differently from what it shows is shown at
// its own moment on the wall clock, unless it is too late for that. Answers
// a service call at once for keys that came meanwhile.
pc::Ticks LiveLoop::Present(const pc::Frame& frame) {
    const Look look = shown_.LookOf(frame);
    if (look == Look::Same) {
        owed_.reset();
        return pc::kNever;
    }
    if (pacer_.Started()) {
        framesPacedSinceService_ = true;
        const Slept slept = SleepUntil(frame.time, look == Look::OwnBlink);
        if (slept.keysCame) {
            keysSinceService_ = true;
            askedFor_ = frame.time;
        }
        if (EndedByTheBeam(frame) && Late(frame, slept.wall)) {
            owed_ = frame;
            return keysSinceService_ ? frame.time : pc::kNever;
        }
    }
    owed_.reset();
    Draw(frame);
    return keysSinceService_ ? frame.time : pc::kNever;
}

// `keysEndIt`: a blink of the port's own is no moment of the PC's, so a key
// that comes while it waits ends the wait, to be taken at once; the blink is
// shown then. A platform whose turn is due gets it, however late the frame.
// The clock is read no more than it must be: on some machines each reading
// costs as much as the rest of a frame.
LiveLoop::Slept LiveLoop::SleepUntil(pc::Ticks at, bool keysEndIt) {
    const WallTime due = pacer_.ToWall(at);
    Slept slept{false, port_.Now()};
    while (due > slept.wall && due - slept.wall >= timing_.shortestSleep) {
        const LivePort::Input input = Wait(due);
        slept.keysCame = Take(input, at) || slept.keysCame;
        slept.wall = input.reachedUntil ? due : port_.Now();
        if (slept.keysCame && keysEndIt) return slept;
    }
    if (TurnDue(slept.wall)) {
        slept.keysCame = Take(Wait(slept.wall), at) || slept.keysCame;
        slept.wall = port_.Now();
    }
    return slept;
}

void LiveLoop::Draw(const pc::Frame& frame) {
    port_.Draw(frame, shown_.ChangeTo(frame));
    shown_.Show(frame);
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

}  // namespace loop
