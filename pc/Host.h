#pragma once

#include "pc/Frame.h"
#include "pc/KeyboardLine.h"
#include "pc/VirtualTime.h"

namespace pc {

// What runs the emulated PC: a terminal, a test script, a window. The machine
// calls it; it sees the screen only as frames and the keyboard only as a line,
// never the machine or the program's state.
class Host {
public:
    virtual ~Host() = default;

    // A displayed frame, handed over when the beam reaches the end of the picture.
    virtual void Present(const Frame& frame) = 0;

    // The speaker: a frequency in Hz, or 0 for off, from virtual time `at` on.
    virtual void SetTone(int hz, Ticks at) = 0;

    // Called as virtual time passes. The host delivers its keys and Ctrl-Break
    // on the keyboard line, paces virtual time to its own clock if it wants to,
    // and answers when it wants to be called next.
    virtual Ticks Service(KeyboardLine& keyboard, Ticks now) = 0;

    // A short beep that is no speaker tone: a full keyboard buffer, a BEL written.
    virtual void Bell() {}
};

}  // namespace pc
