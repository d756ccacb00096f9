#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/loop/WallClock.h"
#include "pc/Frame.h"
#include "pc/KeyboardLine.h"

namespace common {

// What a live host's platform does for the live loop: its clock, its waiting,
// its input, its drawing and its sound. Everything about time is the loop's;
// a port only answers, and never sleeps but in Wait.
class LivePort {
public:
    struct Input {
        std::vector<pc::KeyEvent> keys;    // in the order they came, Ctrl-Break too
        std::optional<WallTime> deadline;  // the port's own next moment, as the end of an Escape window
        bool ended = false;                // no more input can come: the terminal hung up, the window closed
    };

    // The platform's clock, as the loop paces by it.
    virtual WallTime Now() = 0;
    // Waits until `until` (none: as long as it takes) or until input comes,
    // whichever is first; may return sooner.
    virtual void Wait(std::optional<WallTime> until) = 0;
    // What came since the last call, without waiting.
    virtual Input TakeInput() = 0;

    // A frame to show; frames that look like the last come too.
    virtual void Draw(const pc::Frame& frame) = 0;
    // For a port that draws a blink of its own (the cursor's): the number of
    // the first frame after `frame` at which its picture of a frame like it
    // changes with nothing but time; none when it blinks nothing.
    virtual std::optional<std::uint64_t> NextBlinkOfItsOwn(const pc::Frame&) const { return std::nullopt; }

    // The speaker: `hz`, or 0 for off, from `at` on.
    virtual void SetSpeaker(int hz, WallTime at) = 0;
    // A short beep that is no speaker tone.
    virtual void RingBell(WallTime at) = 0;

protected:
    ~LivePort() = default;
};

}  // namespace common
