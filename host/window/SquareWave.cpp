/*
 * Turns queued frequency changes into signed 16-bit samples. Set files each change by sample
 * position; Generate steps through the positions, applies what has come due, moves the envelope
 * one step and writes the wave at that height.
 */
#include "host/window/SquareWave.h"

#include <algorithm>

namespace window {

// At least 1, because Generate divides by the ramp.
SquareWave::SquareWave(int sampleRate, int rampSamples)
    : rate_(sampleRate), ramp_(std::max(1, rampSamples)) {}

void SquareWave::Set(std::int64_t at, int hz) {
    if (hz < 0 || hz * 2 >= rate_) hz = 0;
    at = std::max(at, position_);
    // After every change at or before it, so that changes at one position keep their order.
    const auto after = std::upper_bound(changes_.begin(), changes_.end(), at,
                                        [](std::int64_t position, const Change& change) { return position < change.at; });
    changes_.insert(after, {at, hz});
}

void SquareWave::ApplyChangesDue() {
    while (!changes_.empty() && changes_.front().at <= position_) {
        const int hz = changes_.front().hz;
        changes_.pop_front();
        if (hz > 0 && envelope_ == 0) phase_ = 0;  // a tone from silence starts on its rising edge
        if (hz > 0) soundingHz_ = hz;
        hz_ = hz;
    }
}

void SquareWave::Generate(std::int16_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, ++position_) {
        ApplyChangesDue();
        // A change still queued keeps this false, so silence before it is stepped through sample
        // by sample and the tone starts exactly on its position.
        if (Quiet()) {
            const std::size_t rest = count - i;
            std::fill(out + i, out + count, std::int16_t(0));
            position_ += std::int64_t(rest);
            return;
        }
        if (hz_ > 0 && envelope_ < ramp_) ++envelope_;
        if (hz_ == 0 && envelope_ > 0) --envelope_;
        const int level = kLevel * envelope_ / ramp_;
        out[i] = std::int16_t(phase_ * 2 < rate_ ? level : -level);
        phase_ += soundingHz_;
        // One subtraction is enough: Set keeps every frequency below half the rate.
        if (phase_ >= rate_) phase_ -= rate_;
    }
}

}  // namespace window
