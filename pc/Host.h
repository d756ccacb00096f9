#pragma once

#include "pc/Frame.h"
#include "pc/KeyboardLine.h"
#include "pc/VirtualTime.h"

namespace pc {

// What runs the emulated PC: a terminal, a test script, a window. The machine
// calls it; it sees the screen only as frames and the keyboard only as a line,
// never the machine or the program's state.
//
// When the host is called, so that a live host can keep virtual time close to
// its wall clock and sleep the rest:
//   - Present: at the end of every frame's picture. And at once when the
//     program blocks in a key read with a screen that looks different from the
//     last frame presented (its text, colours or cursor): the state as it
//     stands then, which is what the beam would draw next, only sooner. Such a
//     frame carries the number of the frame the beam is in and the time of the
//     block; beam frames that follow it while the program waits are the same.
//     A host may sleep in it until the frame's moment is due on its wall clock.
//   - Service: before a tone starts or stops, while the program runs, so that
//     the host can sleep until that moment is due; when the program blocks in
//     a key read, so that it can sleep until input comes or the screen can
//     next change (KeyboardLine::NextVisibleChange); and at whatever time it
//     last asked for, from Service or from Present. Between those, virtual
//     time may run ahead, as far as the host lets it.
// Every call is the host's to answer: a host that wraps another passes each on.
class Host {
public:
    virtual ~Host() = default;

    // A displayed frame (see above). Answers when the host wants its next
    // service call: at `frame.time` for at once (keys came while it showed
    // the frame), kNever for when it last asked.
    virtual Ticks Present(const Frame& frame) = 0;

    // The speaker: a frequency in Hz, or 0 for off, from virtual time `at` on.
    virtual void SetTone(int hz, Ticks at) = 0;

    // Virtual time stands at `now` (see above for when). The host delivers its
    // keys and Ctrl-Break on the keyboard line, paces virtual time to its own
    // clock if it wants to, and answers when it wants to be called next.
    virtual Ticks Service(KeyboardLine& keyboard, Ticks now) = 0;

    // A short beep that is no speaker tone: a full keyboard buffer, a BEL written.
    virtual void Bell() = 0;
};

}  // namespace pc
