#pragma once

#include <cstdint>

namespace pc {

// What the CRTC makes of a BIOS cursor shape word (CH = start line, CL = end
// line, bits 5-6 of CH = 01 for "cursor off"). A start below the end draws
// nothing on a VGA.
struct CursorLines {
    int start = 0;  // scan lines of the 16-line cell, 0 at the top
    int end = 0;
    bool visible = false;
};

constexpr CursorLines DecodeCursorShape(std::uint16_t shape) {
    const int start = (shape >> 8) & 0x1F;
    const int end = shape & 0x1F;
    const bool offBit = ((shape >> 13) & 0x03) == 0x01;
    return {start, end, !offBit && start <= end};
}

}  // namespace pc
