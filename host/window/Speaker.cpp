#include "host/window/Speaker.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "host/window/SquareWave.h"

namespace window {

namespace {

using namespace std::chrono_literals;

constexpr int kSampleRate = 48000;
// 10 ms a buffer: a whole number of milliseconds, so that SDL's disk driver,
// which sleeps that long between buffers, keeps time with the wall clock.
constexpr int kBufferSamples = 480;
constexpr int kRampSamples = kSampleRate * 2 / 1000;  // 2 ms
// Silence this long after a tone lets the device go: the beeps of keys typed
// into a full field come closer together than that.
constexpr auto kRestAfter = 1s;

// ALSA's library writes its own lines to stderr as it looks for a sound card
// (eight of them where there is none), before SDL can say in one what went
// wrong. Its handler for them is set in the library SDL loads, and the
// library kept loaded so that the handler stays: no link to ALSA is needed.
extern "C" void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietenAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    static void* const alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using SetHandler = int (*)(Handler);
    if (const auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
        set(&IgnoreAlsaMessage);
}

class SdlSpeaker final : public Speaker {
public:
    SdlSpeaker() : wave_(kSampleRate, kRampSamples) {}

    bool Open(std::string& problem) {
        if (!OpenDevice()) {
            problem = SDL_GetError();
            return false;
        }
        // SDL's disk driver writes the sound to a file, which each opening starts anew.
        const char* driver = SDL_GetCurrentAudioDriver();
        recording_ = driver && std::string_view(driver) == "disk";
        quietSince_ = loop::WallClock::now();
        return true;
    }

    ~SdlSpeaker() override { CloseDevice(); }

    void SetTone(int hz, loop::WallTime at) override {
        quietSince_ = hz == 0 ? std::optional(at) : std::nullopt;
        if (device_ == 0) {
            if (hz == 0) return;
            if (!OpenDevice()) {
                if (!lost_) std::fprintf(stderr, "smiapp: the sound went away, the speaker stays silent: %s\n",
                                         SDL_GetError());
                lost_ = true;
                return;
            }
        }
        SDL_LockAudioDevice(device_);
        if (anchored_)
            wave_.Set(PositionOf(at), hz);
        else
            early_.push_back({hz, at});  // placed when the device first asks for sound
        SDL_UnlockAudioDevice(device_);
    }

    std::optional<loop::WallTime> RestDue() const override {
        if (device_ == 0 || recording_ || !quietSince_) return std::nullopt;
        return *quietSince_ + kRestAfter;
    }

    void Rest(loop::WallTime now) override {
        const std::optional<loop::WallTime> due = RestDue();
        if (!due || now < *due) return;
        SDL_LockAudioDevice(device_);
        const bool quiet = wave_.Quiet() && early_.empty();
        SDL_UnlockAudioDevice(device_);
        if (quiet) CloseDevice();
    }

private:
    struct EarlyTone {
        int hz;
        loop::WallTime at;
    };

    bool OpenDevice() {
        SDL_AudioSpec wanted{};
        wanted.freq = kSampleRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = kBufferSamples;
        wanted.callback = &SdlSpeaker::Fill;
        wanted.userdata = this;
        anchored_ = false;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device_ == 0) return false;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void CloseDevice() {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
    }

    // A time maps to a sample through the last buffer the device asked for:
    // the sample being generated then, plus the time since, plus one buffer so
    // that a tone due now lands in the next buffer, not in one already made.
    std::int64_t PositionOf(loop::WallTime at) const {
        const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(at - anchorWall_);
        return anchorPosition_ + kBufferSamples + since.count() * kSampleRate / 1'000'000'000;
    }

    // On SDL's audio thread, with the device locked. The tones set before a
    // device just opened first asked for sound are placed by the same clock as
    // the rest, so that opening it shortens none.
    static void Fill(void* userdata, Uint8* stream, int length) {
        auto& self = *static_cast<SdlSpeaker*>(userdata);
        self.anchorPosition_ = self.wave_.Position();
        self.anchorWall_ = loop::WallClock::now();
        self.anchored_ = true;
        for (const EarlyTone& tone : self.early_) self.wave_.Set(self.PositionOf(tone.at), tone.hz);
        self.early_.clear();
        self.wave_.Generate(reinterpret_cast<std::int16_t*>(stream), std::size_t(length) / sizeof(std::int16_t));
    }

    SDL_AudioDeviceID device_ = 0;
    SquareWave wave_;
    bool anchored_ = false;
    std::int64_t anchorPosition_ = 0;
    loop::WallTime anchorWall_{};
    std::vector<EarlyTone> early_;
    std::optional<loop::WallTime> quietSince_;  // none while a tone is on
    bool recording_ = false;
    bool lost_ = false;
};

}  // namespace

std::unique_ptr<Speaker> Speaker::Open(std::string& problem) {
    QuietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem = SDL_GetError();
        return nullptr;
    }
    auto speaker = std::make_unique<SdlSpeaker>();
    if (!speaker->Open(problem)) return nullptr;
    return speaker;
}

}  // namespace window
