#pragma once

#include <stdexcept>
#include <vector>

#include "host/headless/MemoryDisk.h"
#include "pc/Host.h"
#include "pc/KeyboardLine.h"

namespace headless {

// One scripted input: a key, or Ctrl-Break, arriving at a virtual time.
struct ScriptEvent {
    pc::Ticks at = 0;
    pc::KeyEvent event;
};

struct ToneChange {
    pc::Ticks at;
    int hz;  // 0 = off
};

// The run waited for input that the script will never give.
class ScriptExhausted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A host for tests and scripted runs: keys from a script, a log of every
// frame and tone change, and a disk in memory. Virtual time runs free.
class HeadlessHost : public pc::Host {
public:
    // How long the program may run on after the script's last input before the
    // run is taken as hung (a busy loop that waits for a key that never comes).
    static constexpr pc::Ticks kIdleLimit = pc::Milliseconds(60'000);

    explicit HeadlessHost(std::vector<ScriptEvent> script);

    pc::Ticks Present(const pc::Frame& frame) override;
    void SetTone(int hz, pc::Ticks at) override;
    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) override;
    void Bell() override { ++bells_; }

    void KeepFrames(bool keep) { keepFrames_ = keep; }
    const std::vector<pc::Frame>& Frames() const { return frames_; }
    std::size_t FrameCount() const { return frameCount_; }
    const pc::Frame& LastFrame() const { return lastFrame_; }
    const std::vector<ToneChange>& Tones() const { return tones_; }
    int Bells() const { return bells_; }
    bool ScriptDone() const { return next_ == script_.size(); }
    MemoryDisk& Disk() { return disk_; }

private:
    std::vector<ScriptEvent> script_;
    std::size_t next_ = 0;
    pc::Ticks lastInputAt_ = 0;
    bool keepFrames_ = true;
    std::vector<pc::Frame> frames_;
    std::size_t frameCount_ = 0;
    pc::Frame lastFrame_;
    std::vector<ToneChange> tones_;
    int bells_ = 0;
    MemoryDisk disk_;
};

}  // namespace headless
