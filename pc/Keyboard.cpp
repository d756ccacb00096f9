#include "pc/Keyboard.h"

#include <stdexcept>

namespace pc {

KeyValue Keyboard::TakeKey() {
    if (keys_.empty()) throw std::logic_error("TakeKey with an empty keyboard buffer");
    const KeyValue key = keys_.front();
    keys_.pop_front();
    if (keys_.empty()) overflowRung_ = false;
    return key;
}

void Keyboard::DiscardKeys() {
    keys_.clear();
    overflowRung_ = false;
}

bool Keyboard::TakeBreak() {
    const bool pending = breakPending_;
    breakPending_ = false;
    return pending;
}

bool Keyboard::PushKey(KeyValue key) {
    if (!interruptsEnabled_) {
        keysHeldByInterruptMask_.push_back(key);
        return true;
    }
    if (keys_.size() >= kCapacity) {
        // A paste or a held key into a full buffer: one bell says keys are
        // being lost, one per key would be a din.
        if (!overflowRung_) speaker_.Bell();
        overflowRung_ = true;
        return false;
    }
    keys_.push_back(key);
    return true;
}

void Keyboard::RequestBreak() {
    // The program sees a break only when it next reads a key or writes; one
    // more while the first still waits is the user insisting.
    if (breakPending_ || breakHeldByInterruptMask_) breakAgain_ = true;
    if (!interruptsEnabled_)
        breakHeldByInterruptMask_ = true;
    else
        breakPending_ = true;
}

bool Keyboard::TakeInsistence() {
    const bool again = breakAgain_;
    breakAgain_ = false;
    return again;
}

void Keyboard::EndInput() {
    inputEnded_ = true;
    RequestBreak();
}

void Keyboard::EnableInterrupts() {
    interruptsEnabled_ = true;
    std::vector<KeyValue> held;
    held.swap(keysHeldByInterruptMask_);
    for (KeyValue key : held) PushKey(key);
    if (breakHeldByInterruptMask_) {
        breakHeldByInterruptMask_ = false;
        breakPending_ = true;
    }
}

}  // namespace pc
