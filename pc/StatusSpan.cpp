#include "pc/StatusSpan.h"

namespace pc {

StatusSpan StatusSpanAt(Ticks now) noexcept {
    const Ticks inFrame = now % kTicksPerFrame;
    const int line = int(inFrame / kTicksPerLine);
    const Ticks lineStart = now - inFrame % kTicksPerLine;
    return status_span::SpanFrom(lineStart, line, inFrame % kTicksPerLine);
}

}  // namespace pc
