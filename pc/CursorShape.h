#pragma once

#include <cstdint>
#include <optional>

namespace pc {

struct CursorLines {
    int first = 0, last = 0;  // scan lines of the 16-line cell, 0 at the top, both drawn
    friend bool operator==(const CursorLines&, const CursorLines&) = default;
};

// The scan lines a VGA draws for a BIOS cursor shape word (start line in the
// high byte, end line in the low), or none for a hidden cursor: 0x2607 hides
// it, 0x0506 gives a low bar.
std::optional<CursorLines> CursorScanLines(std::uint16_t shape) noexcept;

}  // namespace pc
