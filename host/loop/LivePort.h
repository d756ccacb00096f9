#pragma once

#include <optional>
#include <vector>

#include "host/loop/ShownFrame.h"
#include "host/loop/WallClock.h"
#include "pc/Frame.h"
#include "pc/KeyboardLine.h"

namespace loop {

// What a live host's platform does for the live loop: its clock, its waiting,
// its input, its drawing and its sound. Everything about time is the loop's,
// and so is what the port shows: a port only answers, keeps no frame, and
// never sleeps but in Wait.
class LivePort {
public:
    struct Input {
        std::vector<pc::KeyEvent> keys;    // in the order they came, Ctrl-Break too
        std::optional<WallTime> deadline;  // the port's own next moment, as the end of an Escape window
        bool ended = false;                // no more input can come: the terminal hung up, the window closed
        bool redraw = false;               // the port lost its picture (a resize, a resume): draw it whole again
        bool reachedUntil = false;         // from Wait: it ran to its end, and the clock stands there
    };

    // What the port can show: the loop gives it only the frames it can tell apart.
    virtual PortSight Sight() const = 0;

    // The platform's clock, as the loop paces by it.
    virtual WallTime Now() = 0;
    // Waits until `until` (none: as long as it takes) or until input comes,
    // whichever is first, and may return sooner; answers what came, as
    // TakeInput would.
    virtual Input Wait(std::optional<WallTime> until) = 0;
    // What came since the last look, without waiting.
    virtual Input TakeInput() = 0;

    // A frame that the port shows differently from the one it shows, with
    // what changed (see FrameChange).
    virtual void Draw(const pc::Frame& frame, const FrameChange& change) = 0;

    // The speaker: `hz`, or 0 for off, from `at` on.
    virtual void SetSpeaker(int hz, WallTime at) = 0;
    // A short beep that is no speaker tone.
    virtual void RingBell(WallTime at) = 0;

protected:
    ~LivePort() = default;
};

}  // namespace loop
