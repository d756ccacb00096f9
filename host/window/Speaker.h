#pragma once

#include <memory>
#include <string>

#include "host/common/WallClock.h"

namespace window {

// The PC speaker through the default SDL audio device: tones scheduled by the
// wall-clock time they are due, played as a square wave.
class Speaker {
public:
    // Opens the device (the audio subsystem must be up); on failure returns
    // none and says why in `problem`.
    static std::unique_ptr<Speaker> Open(std::string& problem);
    virtual ~Speaker() = default;

    // The tone `hz` (0 for off) from wall-clock time `at` on.
    virtual void SetTone(int hz, common::WallTime at) = 0;
};

}  // namespace window
