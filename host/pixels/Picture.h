#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/CursorShape.h"
#include "pc/Frame.h"

namespace pixels {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;

// The 720x400 picture a VGA shows in 80x25 text mode, row by row from the top
// left. Each pixel is 4 bytes in memory, red, green, blue, alpha, whatever the
// byte order of the machine: SDL_PIXELFORMAT_RGBA32 and a canvas's ImageData.
struct Picture {
    static constexpr int kWidth = pc::kScreenColumns * kCellWidth;
    static constexpr int kHeight = pc::kScreenRows * kCellHeight;

    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t(kWidth) * kHeight);

    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(pixels.data()); }
    static constexpr int kPitch = kWidth * 4;  // bytes a row
    pc::Rgb At(int x, int y) const;
};

// The scan lines from `first` up to `end`; {0, 0} is none.
struct LineSpan {
    int first = 0, end = 0;
    bool Empty() const { return end <= first; }
    friend bool operator==(const LineSpan&, const LineSpan&) = default;
};

// A pixel as the picture holds it.
std::uint32_t PackPixel(pc::Rgb colour);

// Draws the frame as the beam did: each scan line in the colours of its own
// line, the ninth column of the line-drawing codes C0h-DFh repeating the
// eighth, blinking characters and the cursor by the frame number.
void DrawFrame(const pc::Frame& frame, Picture& picture);

// Draws only the scan lines `lines` of the frame, as DrawFrame draws them, and
// leaves the others as they were.
void DrawLines(const pc::Frame& frame, Picture& picture, LineSpan lines);

// The cursor as the picture draws it, or none: hidden, off the screen or
// blinked off.
struct CursorCell {
    int row = -1, column = -1;
    pc::CursorLines lines;
};
std::optional<CursorCell> DrawnCursor(const pc::Frame& frame);

}  // namespace pixels
