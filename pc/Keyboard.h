#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "pc/BiosKeys.h"
#include "pc/Speaker.h"

namespace pc {

// The keyboard as the BIOS keeps it: the key buffer, and Ctrl-Break, which is
// a flag and no key. While interrupts are off, keys and a break wait for them
// to come back on. A full buffer beeps the speaker, as the BIOS does.
class Keyboard {
public:
    static constexpr std::size_t kCapacity = 4096;

    explicit Keyboard(Speaker& speaker) : speaker_(speaker) {}

    bool KeyAvailable() const { return !keys_.empty(); }
    KeyValue TakeKey();
    void DiscardKeys();
    bool BreakPending() const { return breakPending_; }
    bool TakeBreak();

    // A key for the buffer. One that finds the buffer full is lost, and the
    // bell rings once for all that are lost before the program has taken
    // every key that was kept. False when lost.
    bool PushKey(KeyValue key);
    // Ctrl-Break. A second one while the first still waits for the program
    // to look is the user insisting: TakeInsistence says so, once.
    void RequestBreak();
    bool TakeInsistence();
    // No key will ever come again: the break that said so stays true.
    void EndInput();
    bool InputEnded() const { return inputEnded_; }

    void DisableInterrupts() { interruptsEnabled_ = false; }
    void EnableInterrupts();
    bool InterruptsEnabled() const { return interruptsEnabled_; }

private:
    Speaker& speaker_;
    std::deque<KeyValue> keys_;
    bool overflowRung_ = false;  // the bell for this burst of lost keys has rung
    bool interruptsEnabled_ = true;
    std::vector<KeyValue> keysHeldByInterruptMask_;
    bool breakHeldByInterruptMask_ = false;
    bool breakPending_ = false;
    bool breakAgain_ = false;
    bool inputEnded_ = false;
};

}  // namespace pc
