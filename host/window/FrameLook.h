#pragma once

#include "pc/Frame.h"

namespace window {

// Whether a frame that ended at `frameEnd` shows every row as the screen stood
// at time `since`: the beam began it later. (One that ends later but began
// before may still show the top rows as they were.)
bool ShowsScreenOf(pc::Ticks frameEnd, pc::Ticks since);

}  // namespace window
