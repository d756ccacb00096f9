#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/VirtualTime.h"

namespace pc {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kTextMemoryBytes = kScreenColumns * kScreenRows * 2;

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Text colour `colour` became `rgb` while the beam drew the picture; scan line
// `line` is the first to show it.
struct ColourChange {
    int line = 0;
    std::uint8_t colour = 0;
    Rgb rgb;
    friend bool operator==(const ColourChange&, const ColourChange&) = default;
};

// What the screen shows for one displayed frame. Row r shows the text memory of
// that row and draws text colour c in rowColours[r][c], both as they stood when
// the beam began the row; the cursor is the one the beam met on its own row, so
// that it never runs ahead of or behind its row's text. For hosts
// that draw scan lines, colourChanges lists in beam order every change to the
// text colours after line 0 began: rowColours[0] with the changes up to line n
// applied are the colours of line n.
struct Frame {
    std::uint64_t number = 0;   // frames since power-on; hosts blink by it
    Ticks time = 0;             // when the beam reached the end of the picture, or
                                // when the program blocked in a key read (see Host)
    std::array<std::uint8_t, kTextMemoryBytes> text{};  // character, attribute per cell
    int cursorColumn = 0;       // 0-based
    int cursorRow = 0;          // 0-based
    std::uint16_t cursorShape = 0x0607;
    bool cursorVisible = true;  // false too when the cursor stood on no row as the beam began it
    std::array<std::array<Rgb, 16>, kScreenRows> rowColours{};
    std::vector<ColourChange> colourChanges;
};

// Characters with attribute bit 7 blink: 16 frames shown, 16 frames hidden.
inline constexpr int kBlinkFrames = 16;

// Frame n reaches the end of its picture at this virtual time: the beam starts
// at the top of frame 0 at power-on and never stops.
constexpr Ticks PresentationTime(std::uint64_t number) {
    return Ticks(number) * kTicksPerFrame + kVisibleLines * kTicksPerLine;
}

bool ShowsBlinkingText(const Frame& frame);

// Whether two frames may look different on a screen: their text or cursor
// differ, a colour differs that a row shows (a blank's foreground shows
// nothing), or blinking text turns on or off between them. The cursor's own
// blink is the host's to draw.
bool LooksDifferent(const Frame& a, const Frame& b);

}  // namespace pc
