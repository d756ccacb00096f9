/*
 * Takes the visible lines' time off a frame's end; starting exactly at `since` fails.
 */
#include "host/window/FrameLook.h"

namespace window {

bool ShowsScreenOf(pc::Ticks frameEnd, pc::Ticks since) {
    constexpr pc::Ticks kPicture = pc::Ticks(pc::kVisibleLines) * pc::kTicksPerLine;
    return frameEnd - kPicture > since;
}

}  // namespace window
