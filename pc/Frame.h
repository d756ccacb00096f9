#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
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
    // Two frames with the same content number, other than 0, hold the same
    // text, cursor and colours, as bytes: most frames are like the last, and
    // the beam knows it without a comparison. 0: not known.
    std::uint64_t content = 0;
    std::array<std::uint8_t, kTextMemoryBytes> text{};  // character, attribute per cell
    int cursorColumn = 0;       // 0-based
    int cursorRow = 0;          // 0-based
    std::uint16_t cursorShape = 0x0607;
    bool cursorVisible = true;  // false too when the cursor stood on no row as the beam began it
    std::array<std::array<Rgb, 16>, kScreenRows> rowColours{};
    std::vector<ColourChange> colourChanges;
};

// Characters with attribute bit 7 blink: 16 frames shown, 16 frames hidden.
// The cursor blinks twice as fast, so its phase turns whenever theirs does.
inline constexpr int kBlinkFrames = 16;
inline constexpr int kCursorBlinkFrames = 8;
static_assert(kBlinkFrames % kCursorBlinkFrames == 0);

// Frame `number` is in the hidden half of a blink `period` frames each way.
constexpr bool BlinkHidden(std::uint64_t number, int period = kBlinkFrames) {
    return number / std::uint64_t(period) % 2 == 1;
}

// Frame n reaches the end of its picture at this virtual time: the beam starts
// at the top of frame 0 at power-on and never stops.
constexpr Ticks PresentationTime(std::uint64_t number) {
    return Ticks(number) * kTicksPerFrame + kVisibleLines * kTicksPerLine;
}

// Two rows' text colours are the same: as bytes, since every frame compares
// them row by row.
inline bool SameRowColours(const std::array<Rgb, 16>& a, const std::array<Rgb, 16>& b) {
    static_assert(std::has_unique_object_representations_v<std::array<Rgb, 16>>);
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// Some character of the frame, or of its row `row`, has its blink bit set.
bool ShowsBlinkingText(const Frame& frame);
bool RowShowsBlinkingText(const Frame& frame, int row);

// Row `row` of the frame is one cell over and over, as a blank row is.
bool RowIsOneCell(const Frame& frame, int row);

// Who blinks the cursor: the host's own display (a terminal blinks its
// cursor itself), or the frame number, as a VGA's picture shows it.
enum class CursorBlink { Ignored, Drawn };

// Whether the host shows a colour change on the scan line it came on, or
// paints whole rows in the colours the beam found as it began each.
enum class ColourLines { Shown, Ignored };

// Whether two frames may look different on a screen: their text or cursor
// differ, a colour differs that a row shows (a blank's foreground shows
// nothing), the colours change at other scan lines (where those show), or
// blinking text (and a visible cursor, when its blink is drawn) turns on or
// off between them.
bool LooksDifferent(const Frame& a, const Frame& b, CursorBlink cursor = CursorBlink::Ignored,
                    ColourLines lines = ColourLines::Shown);

// With nothing but time going on, the number of the first frame after
// `number` that looks different from `frame` by its blink alone; none when
// nothing blinks.
std::optional<std::uint64_t> NextBlinkChange(const Frame& frame, std::uint64_t number,
                                             CursorBlink cursor = CursorBlink::Ignored);

}  // namespace pc
