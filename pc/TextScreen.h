#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/CursorShape.h"

namespace pc {

// The colour text window at B800h: 32 KB, of which a frame shows the first
// kTextMemoryBytes (80x25). What is written past row 25 stays in memory unseen.
inline constexpr std::size_t kTextWindowBytes = 0x8000;
using TextWindow = std::array<std::uint8_t, kTextWindowBytes>;

struct CursorState {
    int column = 0;  // 0-based
    int row = 0;
    std::uint16_t shape = 0x0607;
    bool Visible() const { return CursorScanLines(shape).has_value(); }
};

}  // namespace pc
