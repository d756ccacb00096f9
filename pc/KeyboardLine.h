#pragma once

#include "pc/BiosKeys.h"
#include "pc/VirtualTime.h"

namespace pc {

// One thing a keyboard says to the PC: a key for the BIOS buffer, or
// Ctrl-Break, which is no key but a flag the program looks at. A keyboard
// that is gone for good (a hang-up, a closed window) sends a break that says
// so: the program stops as on Ctrl-C, but may keep what is finished first.
struct KeyEvent {
    KeyValue key = 0;
    bool isBreak = false;
    bool endsInput = false;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

inline constexpr KeyEvent BreakEvent{0, true};
inline constexpr KeyEvent EndOfInputEvent{0, true, true};

// The host's side of the keyboard: all a host may do to the PC and know of it.
class KeyboardLine {
public:
    virtual void Deliver(const KeyEvent& event) = 0;
    // The program is blocked in a key read and nothing it could take is queued.
    virtual bool ProgramWaitsForKey() const = 0;
    virtual bool BreakPending() const = 0;
    // When the next frame that can look different from the last one presented
    // is due: while the program runs, the next frame; while it waits for a
    // key, the next frame at which blinking text turns, or kNever. A host that
    // draws the cursor's blink itself adds its own moments (see PresentationTime).
    virtual Ticks NextVisibleChange() const = 0;

protected:
    ~KeyboardLine() = default;
};

}  // namespace pc
