#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "pc/VirtualTime.h"

namespace pc {

// The stretches of a frame over which the status register (3DAh) holds one
// value, as long as each lasts: for every visible scan line its display part
// and its blank part (the last line's runs on through the vertical blank),
// the vertical retrace, and the blank after it.
inline constexpr int kStatusSpansPerFrame = 2 * kVisibleLines + 2;

struct StatusSpan {
    Ticks frameStart = 0;  // of the frame the span is in
    int index = 0;         // in the frame, from 0
    Ticks until = 0;       // the first moment of the next span
    std::uint8_t value = 0;
    friend bool operator==(const StatusSpan&, const StatusSpan&) = default;
};

namespace status_span {

struct Shape {
    std::int32_t end;  // from the frame's start
    std::uint8_t value;
};

constexpr std::array<Shape, kStatusSpansPerFrame> FrameOfSpans() {
    constexpr std::uint8_t kDisplayDisabled = 0x01, kVerticalRetrace = 0x08;
    constexpr Ticks kDisplayPart = kVisibleCharactersPerLine * kTicksPerCharacter;
    std::array<Shape, kStatusSpansPerFrame> spans{};
    for (int line = 0; line < kVisibleLines; ++line) {
        const Ticks lineStart = line * kTicksPerLine;
        const Ticks blankEnd = line + 1 < kVisibleLines ? lineStart + kTicksPerLine : kRetraceStartLine * kTicksPerLine;
        spans[2 * line] = {std::int32_t(lineStart + kDisplayPart), 0};
        spans[2 * line + 1] = {std::int32_t(blankEnd), kDisplayDisabled};
    }
    spans[2 * kVisibleLines] = {std::int32_t(kRetraceEndLine * kTicksPerLine), kDisplayDisabled | kVerticalRetrace};
    spans[2 * kVisibleLines + 1] = {std::int32_t(kTicksPerFrame), kDisplayDisabled};
    return spans;
}

inline constexpr std::array<Shape, kStatusSpansPerFrame> kFrame = FrameOfSpans();
static_assert(kTicksPerFrame <= INT32_MAX, "a span's end must fit the table");

}  // namespace status_span

// The span that holds at `now`.
StatusSpan StatusSpanAt(Ticks now) noexcept;

// Its first moment.
constexpr Ticks StatusSpanStart(const StatusSpan& span) noexcept {
    return span.frameStart + (span.index > 0 ? status_span::kFrame[span.index - 1].end : 0);
}

// Moves `span` on to the one that follows it: what a busy-wait meets next,
// found without dividing virtual time up into frames and lines again.
constexpr void StepStatusSpan(StatusSpan& span) noexcept {
    if (++span.index == kStatusSpansPerFrame) {
        span.index = 0;
        span.frameStart += kTicksPerFrame;
    }
    span.until = span.frameStart + status_span::kFrame[span.index].end;
    span.value = status_span::kFrame[span.index].value;
}

namespace status_span {

constexpr Ticks ShortestSpan() {
    Ticks shortest = kFrame[0].end;
    for (int index = 1; index < kStatusSpansPerFrame; ++index)
        shortest = std::min<Ticks>(shortest, kFrame[index].end - kFrame[index - 1].end);
    return shortest;
}

}  // namespace status_span

// So a poll meets every span: the first read after one begins falls in it.
static_assert(status_span::ShortestSpan() >= kPortReadCost);

namespace status_span {

// Over the visible lines the display-disabled bit turns from one span to the
// next: even spans show a line, odd ones are its blank.
inline constexpr std::uint8_t kDisplayDisabledBit = 0x01;
inline constexpr int kLastVisibleSpan = 2 * kVisibleLines - 1;
inline constexpr Ticks kDisplayPart = kVisibleCharactersPerLine * kTicksPerCharacter;

constexpr bool VisibleSpansTurnTheBit() {
    for (int index = 0; index <= kLastVisibleSpan; ++index)
        if (((kFrame[index].value & kDisplayDisabledBit) != 0) != (index % 2 == 1)) return false;
    return true;
}

// The last span of the visible lines that has begun at `offset` into the frame.
constexpr int VisibleSpanAt(Ticks offset) {
    const Ticks line = offset / kTicksPerLine;
    if (line >= kVisibleLines) return kLastVisibleSpan;
    return int(2 * line) + (offset % kTicksPerLine >= kDisplayPart ? 1 : 0);
}

constexpr Ticks SpanStartOffset(int index) { return index > 0 ? kFrame[index - 1].end : 0; }

}  // namespace status_span

static_assert(status_span::VisibleSpansTurnTheBit());
// So a poll for the bit's turns meets each span of the visible lines with two
// reads at least: the read after the one that found a span lies in it too.
static_assert(status_span::ShortestSpan() >= 2 * kPortReadCost);

}  // namespace pc
