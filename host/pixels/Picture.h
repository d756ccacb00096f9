#pragma once

#include <cstdint>
#include <vector>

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

// A pixel as the picture holds it.
std::uint32_t PackPixel(pc::Rgb colour);

// Draws the frame as the beam did: each scan line in the colours of its own
// line, the ninth column of the line-drawing codes C0h-DFh repeating the
// eighth, blinking characters and the cursor by the frame number.
void DrawFrame(const pc::Frame& frame, Picture& picture);

}  // namespace pixels
