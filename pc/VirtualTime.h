#pragma once

#include <cstdint>

namespace pc {

// Virtual time is counted in ticks of half a thousandth of a VGA dot (28.322 MHz
// dot clock), so that a character, a scan line, a frame, a microsecond and the
// 0.75 us of a port write are all whole numbers and nothing drifts.
using Ticks = std::int64_t;

inline constexpr Ticks kTicksPerDot = 2000;
inline constexpr Ticks kTicksPerCharacter = 9 * kTicksPerDot;
inline constexpr int kCharactersPerLine = 100;
inline constexpr int kVisibleCharactersPerLine = 80;
inline constexpr Ticks kTicksPerLine = kCharactersPerLine * kTicksPerCharacter;
inline constexpr int kLinesPerFrame = 449;
inline constexpr int kVisibleLines = 400;
inline constexpr int kLinesPerTextRow = 16;
inline constexpr int kRetraceStartLine = 412;
inline constexpr int kRetraceEndLine = 414;
inline constexpr Ticks kTicksPerFrame = kLinesPerFrame * kTicksPerLine;
inline constexpr Ticks kTicksPerMicrosecond = 56644;  // 28.322 dots
inline constexpr Ticks kTicksPerMillisecond = 1000 * kTicksPerMicrosecond;
inline constexpr Ticks kPortReadCost = kTicksPerMicrosecond;
inline constexpr Ticks kPortWriteCost = kTicksPerMicrosecond * 3 / 4;
inline constexpr Ticks kNever = INT64_MAX;

static_assert(kTicksPerMicrosecond * 3 % 4 == 0, "a port write must be a whole number of ticks");

constexpr Ticks Milliseconds(std::int64_t ms) { return ms * kTicksPerMillisecond; }
constexpr Ticks Microseconds(std::int64_t us) { return us * kTicksPerMicrosecond; }
constexpr double ToMilliseconds(Ticks t) { return double(t) / double(kTicksPerMillisecond); }

// A frame of the VGA, 14.268 ms (70.086 Hz), for what paces itself to frames.
inline constexpr double kFramePeriodMs = ToMilliseconds(kTicksPerFrame);

}  // namespace pc
