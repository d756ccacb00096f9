/*
 * Checks the generated tone sample by sample: period, level, fades, and when a frequency change
 * takes effect. Changes are set at absolute sample positions, then Generate fills buffers that
 * follow on from one another. The first two tests share one recorded beep at two sample rates; the
 * others drive a wave directly. Periods are measured between rising edges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/window/SquareWave.h"
#include "tests/support/CaseTable.h"

using window::SquareWave;

namespace {

constexpr int kToneHz = 300;

// The ramp is kept in samples, since the tests use it to find where full level and silence begin.
struct Recording {
    int rate;
    int ramp;
    std::vector<std::int16_t> samples;
};

// A 200 ms tone of 300 Hz from sample `start` on, and silence before and after it.
Recording Beep(int rate, std::int64_t start) {
    // Two milliseconds: 96 samples at 48000, 88 at 44100.
    const int ramp = rate * 2 / 1000;
    SquareWave wave(rate, ramp);
    wave.Set(start, kToneHz);
    wave.Set(start + rate / 5, 0);
    Recording recording{rate, ramp, std::vector<std::int16_t>(std::size_t(start + rate / 2))};
    // In buffers of an odd size, as an audio device asks for them.
    for (std::size_t at = 0; at < recording.samples.size(); at += 333)
        wave.Generate(recording.samples.data() + at, std::min<std::size_t>(333, recording.samples.size() - at));
    // The recording runs 300 ms past the tone's end, which leaves room for the fade and the
    // silence after it.
    return recording;
}

// Where the wave goes from below zero to above it.
std::vector<std::size_t> RisingEdges(const std::vector<std::int16_t>& samples) {
    // The scan starts at index 1, so a tone that begins at sample 0 has no edge there.
    std::vector<std::size_t> edges;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] <= 0 && samples[i] > 0) edges.push_back(i);
    return edges;
}

struct RateCase {
    const char* name;
    int rate;
};

// The periods are 160 and 147 samples, so an even and an odd length are both covered.
const RateCase kRates[] = {{"48 kHz", 48000}, {"44.1 kHz", 44100}};

TEST(SquareWave, A300HzToneHasItsPeriodAndLevel) {
    ForEachCase(kRates, [](const RateCase& c) {
        const std::int64_t start = 1000;
        const Recording beep = Beep(c.rate, start);
        const std::vector<std::size_t> edges = RisingEdges(beep.samples);
        // Guards front() and the differences below; a failure leaves only this lambda.
        ASSERT_GE(edges.size(), 3u);
        EXPECT_EQ(edges.front(), std::size_t(start)) << "the tone starts on its rising edge";
        // 48000 and 44100 are both whole multiples of 300: every period is the same.
        for (std::size_t i = 1; i < edges.size(); ++i)
            EXPECT_EQ(edges[i] - edges[i - 1], std::size_t(c.rate / kToneHz)) << "period " << i;
        // The fade runs on past the tone's end and may hold an edge of its own, so only edges
        // before the end count: 9600 / 160 = 60.
        const auto whileOn = std::count_if(edges.begin(), edges.end(),
                                           [&](std::size_t edge) { return edge < std::size_t(start + c.rate / 5); });
        EXPECT_EQ(whileOn, kToneHz / 5) << "60 periods in 200 ms";
        // Between the ramps the wave is at full level, half the time up, half down.
        int up = 0, down = 0;
        for (std::int64_t i = start + beep.ramp; i < start + c.rate / 5; ++i) {
            ASSERT_EQ(std::abs(beep.samples[std::size_t(i)]), SquareWave::kLevel) << "sample " << i;
            (beep.samples[std::size_t(i)] > 0 ? up : down)++;
        }
        // An odd period cannot split evenly and the skipped ramp cuts into the first one, so up to
        // one period of difference is allowed.
        EXPECT_LE(std::abs(up - down), c.rate / kToneHz);
    });
}

TEST(SquareWave, ToneStartsAndEndsWithoutAClick) {
    ForEachCase(kRates, [](const RateCase& c) {
        const std::int64_t start = 1000, end = start + c.rate / 5;
        const Recording beep = Beep(c.rate, start);
        const auto& s = beep.samples;
        for (std::int64_t i = 0; i < start; ++i) ASSERT_EQ(s[std::size_t(i)], 0) << "silent before, sample " << i;
        for (std::size_t i = std::size_t(end + beep.ramp); i < s.size(); ++i)
            ASSERT_EQ(s[i], 0) << "silent after, sample " << i;
        // The first and last sounding samples are near zero, and the loudness
        // grows and falls in steps no bigger than the ramp's.
        std::size_t last = s.size() - 1;
        while (s[last] == 0) --last;
        // The fade-out comes after the end position, not before it.
        EXPECT_GT(last, std::size_t(end));
        EXPECT_LE(std::abs(s[std::size_t(start)]), SquareWave::kLevel / 20);
        EXPECT_LE(std::abs(s[last]), SquareWave::kLevel / 20);
        // The added 1 leaves room for integer rounding in the ramp.
        const int step = SquareWave::kLevel / beep.ramp + 1;
        // Absolute values are compared because the wave changes sign within the ramp: half a
        // period is about 80 samples, the ramp 96.
        for (int i = 1; i < beep.ramp; ++i) {
            const int rising = std::abs(s[std::size_t(start + i)]) - std::abs(s[std::size_t(start + i - 1)]);
            const int falling = std::abs(s[std::size_t(end + i)]) - std::abs(s[std::size_t(end + i - 1)]);
            EXPECT_GE(rising, 0);
            EXPECT_LE(rising, step);
            EXPECT_LE(falling, 0);
            EXPECT_GE(falling, -step);
        }
    });
}

TEST(SquareWave, AFrequencyChangeKeepsThePhaseAndTheLevel) {
    SquareWave wave(48000, 96);
    wave.Set(0, 300);
    wave.Set(4800, 600);
    std::vector<std::int16_t> samples(9600);
    wave.Generate(samples.data(), samples.size());
    // Only the opening ramp is skipped: the change at 4800 must not dip the level.
    for (std::size_t i = 96; i < samples.size(); ++i) ASSERT_EQ(std::abs(samples[i]), SquareWave::kLevel) << i;
    const std::vector<std::size_t> edges = RisingEdges(samples);
    // Sample 4800 is 30 whole periods in, so the edge there still closes a 160-sample period;
    // later ones are 80 apart.
    for (std::size_t i = 1; i < edges.size(); ++i)
        EXPECT_EQ(edges[i] - edges[i - 1], edges[i] <= 4800 ? 160u : 80u) << "edge at " << edges[i];
}

TEST(SquareWave, AChangeForASampleAlreadyMadeComesWithTheNext) {
    SquareWave wave(48000, 96);
    std::vector<std::int16_t> samples(500);
    wave.Generate(samples.data(), 200);
    // Position 50 has already passed, so the tone starts at sample 200, the first of the next
    // buffer.
    wave.Set(50, 300);
    wave.Generate(samples.data() + 200, 300);
    EXPECT_EQ(RisingEdges(samples).front(), 200u);
    EXPECT_EQ(wave.Position(), 500);
}

TEST(SquareWave, AToneTheRateCannotCarryIsSilent) {
    SquareWave wave(48000, 96);
    // 24000 Hz is exactly half the sample rate, so the limit itself already counts as too high.
    wave.Set(0, 24000);
    // Filled with ones, so the zeros must have been written by Generate.
    std::vector<std::int16_t> samples(1000, 1);
    wave.Generate(samples.data(), samples.size());
    EXPECT_EQ(samples, std::vector<std::int16_t>(1000, 0));
    EXPECT_TRUE(wave.Quiet());
}

}  // namespace
