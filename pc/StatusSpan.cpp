/*
 * Finds the status span of a moment by binary search in the table of one frame's spans.
 */
#include "pc/StatusSpan.h"

#include <algorithm>

namespace pc {

StatusSpan StatusSpanAt(Ticks now) noexcept {
    const Ticks inFrame = now % kTicksPerFrame;
    const auto& frame = status_span::kFrame;
    // Ends are exclusive: a moment equal to one belongs to the next span.
    const auto holding = std::upper_bound(frame.begin(), frame.end(), inFrame,
                                          [](Ticks at, const status_span::Shape& span) { return at < span.end; });
    StatusSpan span;
    span.frameStart = now - inFrame;
    span.index = int(holding - frame.begin());
    span.until = span.frameStart + holding->end;
    span.value = holding->value;
    return span;
}

}  // namespace pc
