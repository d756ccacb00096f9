#pragma once

#include <cstdint>

#include "host/pixels/Picture.h"
#include "pc/Frame.h"

// What a host that draws pictures needs to redraw: nothing for a frame that
// looks like the last (pc::LooksDifferent with the cursor's blink drawn), and
// only the scan lines that changed for one that does not.
namespace pixels {

// The scan lines from `first` up to `end` hold every pixel that differs;
// {0, 0} when none does.
struct LineSpan {
    int first = 0, end = 0;
    friend bool operator==(const LineSpan&, const LineSpan&) = default;
};
LineSpan ChangedLines(const Picture& before, const Picture& after);

}  // namespace pixels
