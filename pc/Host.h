#pragma once

#include "pc/Frame.h"
#include "pc/VirtualTime.h"

namespace pc {

class Machine;

// What runs the emulated PC: a terminal, a test script, a window. The machine
// calls it; it never reads application state.
class Host {
public:
    virtual ~Host() = default;

    // A displayed frame, handed over when the beam reaches the end of the picture.
    virtual void Present(const Frame& frame) = 0;

    // The speaker: a frequency in Hz, or 0 for off, from virtual time `at` on.
    virtual void SetTone(int hz, Ticks at) = 0;

    // Called as virtual time passes. The host delivers its keys and Ctrl-Break
    // through the machine (PushKey, RequestBreak), paces virtual time to its own
    // clock if it wants to, and answers when it wants to be called next.
    virtual Ticks Service(Machine& machine, Ticks now) = 0;

    // The program waits for a key and the host said it will never call again:
    // a scripted host fails the run here instead of hanging.
    virtual void InputExhausted(Machine& machine) = 0;

    // A short beep that is no speaker tone: a full keyboard buffer, a BEL written.
    virtual void Bell() {}
};

}  // namespace pc
