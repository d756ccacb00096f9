#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/loop/WallClock.h"

namespace window {

// The PC speaker through the default SDL audio device: tones scheduled by the
// wall-clock time they are due, played as a square wave. A sound device that
// is open wakes its thread for every buffer, silence or not, so a speaker that
// has been silent a while lets its device go, and takes it again for the next
// tone.
class Speaker {
public:
    // Starts SDL's audio and opens the device; on failure returns none and
    // says why in `problem`.
    static std::unique_ptr<Speaker> Open(std::string& problem);
    virtual ~Speaker() = default;

    // The tone `hz` (0 for off) from wall-clock time `at` on.
    virtual void SetTone(int hz, loop::WallTime at) = 0;

    // When the device may next be let go: none while a tone plays, while it
    // is let go already, or for a recording, which must stay one file.
    virtual std::optional<loop::WallTime> RestDue() const = 0;
    // Lets the device go if its rest is due by `now`.
    virtual void Rest(loop::WallTime now) = 0;
};

}  // namespace window
