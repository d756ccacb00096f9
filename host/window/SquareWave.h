#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace window {

// The PC speaker as sound samples: a square wave at the frequency set, for as
// long as it is set. Each start and end is a short linear ramp, so neither
// clicks. Frequency changes are given at sample positions, counted from the
// first sample ever generated; the wave keeps its phase across them.
class SquareWave {
public:
    static constexpr std::int16_t kLevel = 8192;  // a quarter of full scale: a square is loud

    SquareWave(int sampleRate, int rampSamples);

    // From sample `at` on, the tone is `hz`, or off for 0. A position already
    // generated means the next sample. Frequencies the sample rate cannot
    // carry (half of it and above) are silence, as ultrasound was on the PC.
    void Set(std::int64_t at, int hz);

    void Generate(std::int16_t* out, std::size_t count);

    std::int64_t Position() const { return position_; }
    bool Quiet() const { return envelope_ == 0 && hz_ == 0 && changes_.empty(); }

private:
    struct Change {
        std::int64_t at;
        int hz;
    };

    void ApplyChangesDue();

    int rate_;
    int ramp_;
    std::int64_t position_ = 0;
    std::deque<Change> changes_;  // in order of position
    int hz_ = 0;            // what is set: the envelope heads up for a tone, down for 0
    int soundingHz_ = 0;    // what the wave runs at, kept while it fades out
    int phase_ = 0;         // 0 .. rate: where in its period the wave is
    int envelope_ = 0;      // 0 .. ramp
};

}  // namespace window
