#pragma once

#include "pc/Host.h"
#include "pc/VirtualTime.h"

namespace pc {

// The PC speaker: a square wave at a frequency, or silence, and the short beep
// the BIOS gives. The host turns them into sound, or into a bell.
class Speaker {
public:
    explicit Speaker(Host& host) : host_(host) {}

    // `hz` from virtual time `at` on; 0 is off.
    void Sound(int hz, Ticks at) { host_.SetTone(hz, at); }
    void Bell() { host_.Bell(); }

private:
    Host& host_;
};

}  // namespace pc
