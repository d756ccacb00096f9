#pragma once

#include <cstdint>
#include <optional>

#include "host/pixels/Picture.h"
#include "pc/Frame.h"

// What a host that draws pictures needs to redraw: nothing for a frame that
// looks like the last, and only the scan lines that changed for one that does not.
namespace pixels {

// Whether DrawFrame draws the two frames alike: the same text, colours, colour
// changes and cursor, and the same phase of whatever blinks.
bool SamePicture(const pc::Frame& a, const pc::Frame& b);

// The number of the first frame after `frame` that DrawFrame draws otherwise
// when nothing but time goes on: where the cursor or blinking text next changes
// phase; none when nothing blinks.
std::optional<std::uint64_t> NextBlinkChange(const pc::Frame& frame);
// The same for a frame that looks like `frame` and is numbered `number`.
std::optional<std::uint64_t> NextBlinkChange(const pc::Frame& frame, std::uint64_t number);

// The scan lines from `first` up to `end` hold every pixel that differs;
// {0, 0} when none does.
struct LineSpan {
    int first = 0, end = 0;
    friend bool operator==(const LineSpan&, const LineSpan&) = default;
};
LineSpan ChangedLines(const Picture& before, const Picture& after);

}  // namespace pixels
