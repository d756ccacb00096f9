#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "host/loop/LivePort.h"
#include "host/loop/Pacer.h"
#include "host/loop/ShownFrame.h"
#include "pc/Host.h"

namespace loop {

// How a platform wants to be slept on.
struct LoopTiming {
    // A sleep shorter than this is not worth a wake-up, or would oversleep (a
    // browser holds a timer set from a timer's callback for at least 4 ms):
    // a running program goes on instead, a little further ahead.
    std::chrono::nanoseconds shortestSleep{0};
    // A platform that takes input and shows frames only while the program
    // waits (a browser's tab) gets a wait at least this often, however far
    // behind the clock the program is.
    std::optional<std::chrono::nanoseconds> longestRun;
};

// The one loop of every live host: the PC's host, over a platform port. It
// owns the wall clock, the pacing, the keys' times and when to sleep:
//   - virtual time runs ahead of the wall clock while the program busy-waits,
//     but never past a moment that can be seen or heard: a frame that looks
//     different on the port, the start or the end of a tone, a blink the port
//     draws. Each
//     is reached at its own wall-clock time, so a hold lasts as long on the
//     wall clock as the program says;
//   - while the program waits for a key virtual time never runs ahead, and
//     the loop sleeps until input comes or the screen can next change;
//   - each key lands at the virtual time it came at, or at once when virtual
//     time is ahead; a key over a lead in which nothing could be seen or heard
//     forgets that lead, so that its answer is not held back;
//   - a frame due more than a frame ago is not drawn while a later one can
//     still come: the program catches up first;
//   - it keeps the one copy of what the port shows, and gives the port only
//     frames that look different to it (PortSight), with what they change.
class LiveLoop : public pc::Host {
public:
    explicit LiveLoop(LivePort& port, LoopTiming timing = {});

    pc::Ticks Present(const pc::Frame& frame) final;
    void SetTone(int hz, pc::Ticks at) final;
    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) final;
    void Bell() final;

    // Virtual time as of the last service call.
    pc::Ticks Now() const { return now_; }

private:
    // A key with the virtual time it came at: it is delivered when the PC gets there.
    struct HeldKey {
        pc::Ticks at;
        pc::KeyEvent event;
    };
    // Why the PC calls at a service call.
    enum class Occasion {
        Asked,   // at the time the loop asked for
        Moment,  // sooner, at a moment of its own: a tone's start or end, or a block
        Turn,    // at the time asked for only so that the platform gets its turn, short of the pacing's
    };

    Occasion OccasionAt(pc::Ticks now) const;
    bool Take(const LivePort::Input& input, pc::Ticks landsAt);
    void DeliverDueKeys(pc::KeyboardLine& keyboard, pc::Ticks now);
    pc::Ticks NextChangeWhileBlocked(const pc::KeyboardLine& keyboard) const;
    bool WorthSleeping(const PacingStep& step, const PacingState& state, WallTime wall) const;
    bool TurnDue(WallTime wall) const;
    LivePort::Input Wait(std::optional<WallTime> until);
    struct Slept {
        bool keysCame = false;
        WallTime wall;  // where the wall clock stands after it
    };
    Slept SleepUntil(pc::Ticks at, bool keysEndIt);
    void Draw(const pc::Frame& frame);
    bool Late(const pc::Frame& frame, WallTime wall) const;
    WallTime WallOf(pc::Ticks at);

    LivePort& port_;
    LoopTiming timing_;
    Pacer pacer_;
    ShownFrame shown_;          // the one copy of what the port shows
    std::optional<pc::Frame> owed_;  // a frame not drawn for being late, and none since
    pc::Ticks now_ = 0;
    pc::Ticks askedFor_ = 0;    // the time the loop last asked to be called again, by Service or Present
    pc::Ticks leadUntil_ = 0;   // and the time the pacing asked for, which the platform's turns may cut short
    WallTime lastWait_{};       // when the port last had a wait
    std::deque<HeldKey> held_;
    std::optional<WallTime> deadline_;
    bool inputEnded_ = false;
    bool keysSinceService_ = false;  // keys came outside a service call, as a frame waited for its moment
    bool framesPacedSinceService_ = false;  // and a frame was shown at its moment
    int toneHz_ = 0;
};

}  // namespace loop
