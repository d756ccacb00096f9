#pragma once

#include <cstdint>

#include "pc/Frame.h"

namespace window {

// Whether two frames make the same picture: the same text, colours, colour
// changes and cursor, and the same phase of whatever blinks. A window draws a
// frame only when its picture changes.
bool LookAlike(const pc::Frame& a, const pc::Frame& b);

// Whether a frame that ended at `frameEnd` shows every row as the screen stood
// at time `since`: the beam began it later. (One that ends later but began
// before may still show the top rows as they were.)
bool ShowsScreenOf(pc::Ticks frameEnd, pc::Ticks since);

// Whether anything in the frame blinks: the cursor, or a character with the blink bit.
bool AnythingBlinks(const pc::Frame& frame);

// The number of the first frame after frame `number` in another blink phase.
std::uint64_t NextBlinkPhase(std::uint64_t number);

}  // namespace window
