#include "pc/CursorShape.h"

#include <algorithm>

namespace pc {

namespace {

constexpr int kLastCellLine = 15;
constexpr int kBottomLine = 14;  // where the BIOS puts a small cursor: line 15 is left as a gap

// Programs written for the CGA's 8-line cells pass shapes such as 0607h; the
// VGA BIOS scales them to its 16-line cells before it programs the CRTC, as
// the IBM BIOS does. Shapes with any of bits 5-7 set go through as they are.
CursorLines ScaledToVgaCell(int start, int end) {
    if (end <= 3) return {start, end};
    if (end - start <= 2) return {kBottomLine - (end - start), kBottomLine};
    if (start > 2) return {8, kLastCellLine};
    return {start, kLastCellLine};
}

}  // namespace

std::optional<CursorLines> CursorScanLines(std::uint16_t shape) noexcept {
    const int start = shape >> 8, end = shape & 0xFF;
    if ((start & 0x60) == 0x20) return std::nullopt;  // the CGA's way to hide it
    if ((start & 0x1F) > (end & 0x1F)) return std::nullopt;  // the CRTC draws nothing
    CursorLines lines{start, end};
    if (((start | end) & 0xE0) == 0) lines = ScaledToVgaCell(start, end);
    // The CRTC: bit 5 of the start register hides the cursor, an end above the
    // start draws nothing, and the cell has no lines past its last.
    if (lines.first & 0x20) return std::nullopt;
    lines.first &= 0x1F;
    lines.last &= 0x1F;
    if (lines.first > lines.last || lines.first > kLastCellLine) return std::nullopt;
    lines.last = std::min(lines.last, kLastCellLine);
    return lines;
}

}  // namespace pc
