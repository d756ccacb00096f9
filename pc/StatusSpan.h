#pragma once

#include <cstdint>

#include "pc/VirtualTime.h"

namespace pc {

// A stretch of time over which the status register (3DAh) holds one value,
// as long as it lasts: the display part of a visible scan line, its blank
// part, the vertical blank before and after the retrace, the retrace.
struct StatusSpan {
    Ticks from = 0;
    Ticks until = 0;  // the first moment of the next span
    std::uint8_t value = 0;
    int line = 0;  // the scan line of the frame that `from` is on
    friend bool operator==(const StatusSpan&, const StatusSpan&) = default;
};

// The span that holds at `now`.
StatusSpan StatusSpanAt(Ticks now) noexcept;

namespace status_span {

inline constexpr std::uint8_t kDisplayDisabled = 0x01;
inline constexpr std::uint8_t kVerticalRetrace = 0x08;
inline constexpr Ticks kDisplayPart = kVisibleCharactersPerLine * kTicksPerCharacter;
inline constexpr int kLastVisibleLine = kVisibleLines - 1;

constexpr Ticks Lines(int count) { return Ticks(count) * kTicksPerLine; }

// The span that begins at `lineStart` + `offset` on `line`, where one begins.
constexpr StatusSpan SpanFrom(Ticks lineStart, int line, Ticks offset) noexcept {
    if (line < kVisibleLines) {
        if (offset < kDisplayPart) return {lineStart, lineStart + kDisplayPart, 0, line};
        // The blank end of the last visible line runs on into the vertical blank.
        const Ticks end = line == kLastVisibleLine ? lineStart + Lines(kRetraceStartLine - line)
                                                   : lineStart + kTicksPerLine;
        return {lineStart + kDisplayPart, end, kDisplayDisabled, line};
    }
    if (line < kRetraceStartLine) {
        const Ticks blankStart = lineStart - Lines(line - kLastVisibleLine) + kDisplayPart;
        return {blankStart, lineStart + Lines(kRetraceStartLine - line), kDisplayDisabled, kLastVisibleLine};
    }
    if (line < kRetraceEndLine) {
        const Ticks retraceStart = lineStart - Lines(line - kRetraceStartLine);
        return {retraceStart, retraceStart + Lines(kRetraceEndLine - kRetraceStartLine),
                std::uint8_t(kDisplayDisabled | kVerticalRetrace), kRetraceStartLine};
    }
    const Ticks blankStart = lineStart - Lines(line - kRetraceEndLine);
    return {blankStart, blankStart + Lines(kLinesPerFrame - kRetraceEndLine), kDisplayDisabled, kRetraceEndLine};
}

}  // namespace status_span

// The span that follows `span`: what a busy-wait meets next, found without
// dividing virtual time up into frames and lines again.
constexpr StatusSpan NextStatusSpan(const StatusSpan& span) noexcept {
    using namespace status_span;
    if (span.line < kVisibleLines && span.value == 0)
        return SpanFrom(span.from, span.line, kDisplayPart);  // the display part ended: its line's blank
    if (span.line < kLastVisibleLine) return SpanFrom(span.until, span.line + 1, 0);
    if (span.line == kLastVisibleLine) return SpanFrom(span.until, kRetraceStartLine, 0);
    if (span.line == kRetraceStartLine) return SpanFrom(span.until, kRetraceEndLine, 0);
    return SpanFrom(span.until, 0, 0);  // the next frame begins
}

}  // namespace pc
