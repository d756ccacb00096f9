#pragma once

#include <vector>

#include "host/pixels/Picture.h"
#include "pc/Frame.h"

namespace pixels {

// The picture a host that draws pixels shows, painted frame by frame on the
// scan lines that changed only: the window's and the page's drawing, which
// then send those lines on. The frames come from the live loop, which keeps
// the one the picture shows.
class PaintedPicture {
public:
    // Paints `frame` over `before`, the frame the picture shows (none: the
    // picture shows nothing of ours yet, and is painted whole). Returns the
    // lines painted, from the top down; none when the two draw alike.
    std::vector<LineSpan> Paint(const pc::Frame& frame, const pc::Frame* before);

    const Picture& Pixels() const { return picture_; }

private:
    Picture picture_;
};

}  // namespace pixels
