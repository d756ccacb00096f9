/*
 * Repaints in place only the scan lines that differ, which holds only while the picture still
 * shows what `before` drew.
 */
#include "host/pixels/PaintedPicture.h"

#include "host/pixels/PictureChange.h"

namespace pixels {

std::vector<LineSpan> PaintedPicture::Paint(const pc::Frame& frame, const pc::Frame* before) {
    const std::vector<LineSpan> lines = before ? ChangedLines(*before, frame) : std::vector{LineSpan{0, Picture::kHeight}};
    for (const LineSpan& span : lines) DrawLines(frame, picture_, span);
    return lines;
}

}  // namespace pixels
