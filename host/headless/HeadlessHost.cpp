/*
 * Drives a program from a list of timed inputs and logs the frames and tones it puts out. Service
 * delivers what is due and returns the next virtual time that matters to it. Once the list is used
 * up, Service throws as soon as the program waits for a key or the idle limit is reached.
 */
#include "host/headless/HeadlessHost.h"

#include <algorithm>
#include <string>


namespace headless {

HeadlessHost::HeadlessHost(std::vector<ScriptEvent> script) : script_(std::move(script)) {
    // Service stops at the first input not yet due, so times must rise; a stable sort keeps inputs
    // of equal time in the order given.
    std::stable_sort(script_.begin(), script_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.at < b.at; });
    if (!script_.empty()) lastInputAt_ = script_.back().at;
}

// Virtual time runs free: no frame is waited for, and the script's keys are
// delivered at the service calls their times ask for.
pc::Ticks HeadlessHost::Present(const pc::Frame& frame) {
    ++frameCount_;
    lastFrame_ = frame;
    if (keepFrames_) frames_.push_back(frame);
    return pc::kNever;
}

void HeadlessHost::SetTone(int hz, pc::Ticks at) { tones_.push_back({at, hz}); }

pc::Ticks HeadlessHost::Service(pc::KeyboardLine& keyboard, pc::Ticks now) {
    while (next_ < script_.size() && script_[next_].at <= now) keyboard.Deliver(script_[next_++].event);
    if (next_ < script_.size()) return script_[next_].at;
    if (keyboard.ProgramWaitsForKey())
        throw ScriptExhausted("the program waits for a key at " + std::to_string(pc::ToMilliseconds(now)) +
                              " ms of virtual time, and the script has run out");
    // With the last input at 5 s the deadline is 65 s; an empty script counts from 0.
    const pc::Ticks deadline = lastInputAt_ + kIdleLimit;
    if (now >= deadline)
        throw ScriptExhausted("the program ran on for " +
                              std::to_string(pc::ToMilliseconds(kIdleLimit)) +
                              " ms of virtual time after the script's last key");
    return deadline;
}

}  // namespace headless
