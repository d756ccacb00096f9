#pragma once

#include <vector>

#include "host/pixels/Picture.h"
#include "pc/Frame.h"

// What a host that draws pictures needs to redraw after a frame: only the scan
// lines on which the new frame's picture differs from the last one's.
namespace pixels {

// The scan lines of the second frame's picture that differ from the first's,
// as spans from the top down: a row whose text changed, the cursor's lines
// where it moved, turned or blinked, the glyph lines of blinking text when its
// phase turns, and each line that shows a colour the two frames give otherwise
// there. Drawing them onto the first frame's picture gives the second's. A gap
// narrower than a text row is drawn with its neighbours: one span costs less
// than two. None when the two draw alike.
std::vector<LineSpan> ChangedLines(const pc::Frame& before, const pc::Frame& after);

// The scan lines from the first that differs to the last; {0, 0} when the
// pictures are the same.
LineSpan ChangedLines(const Picture& before, const Picture& after);

}  // namespace pixels
