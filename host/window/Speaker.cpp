#include "host/window/Speaker.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "host/window/SquareWave.h"

namespace window {

namespace {

constexpr int kSampleRate = 48000;
// 10 ms a buffer: a whole number of milliseconds, so that SDL's disk driver,
// which sleeps that long between buffers, keeps time with the wall clock.
constexpr int kBufferSamples = 480;
constexpr int kRampSamples = kSampleRate * 2 / 1000;  // 2 ms

class SdlSpeaker final : public Speaker {
public:
    SdlSpeaker() : wave_(kSampleRate, kRampSamples) {}

    bool Open(std::string& problem) {
        SDL_AudioSpec wanted{};
        wanted.freq = kSampleRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = kBufferSamples;
        wanted.callback = &SdlSpeaker::Fill;
        wanted.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device_ == 0) {
            problem = SDL_GetError();
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    ~SdlSpeaker() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
    }

    // A time maps to a sample through the last buffer the device asked for:
    // the sample being generated then, plus the time since, plus one buffer so
    // that a tone due now lands in the next buffer, not in one already made.
    void SetTone(int hz, common::WallTime at) override {
        SDL_LockAudioDevice(device_);
        std::int64_t position = wave_.Position() + kBufferSamples;
        if (anchored_) {
            const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(at - anchorWall_);
            position = anchorPosition_ + kBufferSamples + since.count() * kSampleRate / 1'000'000'000;
        }
        wave_.Set(position, hz);
        SDL_UnlockAudioDevice(device_);
    }

private:
    // On SDL's audio thread, with the device locked.
    static void Fill(void* userdata, Uint8* stream, int length) {
        auto& self = *static_cast<SdlSpeaker*>(userdata);
        self.anchorPosition_ = self.wave_.Position();
        self.anchorWall_ = common::WallClock::now();
        self.anchored_ = true;
        self.wave_.Generate(reinterpret_cast<std::int16_t*>(stream), std::size_t(length) / sizeof(std::int16_t));
    }

    SDL_AudioDeviceID device_ = 0;
    SquareWave wave_;
    bool anchored_ = false;
    std::int64_t anchorPosition_ = 0;
    common::WallTime anchorWall_{};
};

}  // namespace

std::unique_ptr<Speaker> Speaker::Open(std::string& problem) {
    auto speaker = std::make_unique<SdlSpeaker>();
    if (!speaker->Open(problem)) return nullptr;
    return speaker;
}

}  // namespace window
