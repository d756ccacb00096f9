/*
 * Renders a text-mode frame into RGBA pixels, scan line by scan line and cell by cell. DrawLines
 * does the work for a full frame and for a part of one: it carries the sixteen colours down the
 * screen, looks up each cell's glyph line and applies cursor and blink before the cell's nine
 * pixels are written.
 */
#include "host/pixels/Picture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/pixels/ConsoleFont.h"

namespace pixels {

namespace {

constexpr std::uint8_t kLineDrawingFirst = 0xC0, kLineDrawingLast = 0xDF;

// One scan line of one cell: 8 pixels from the glyph, then the ninth. Written
// without branches, as a mask per pixel, so that the compiler can vectorise it.
inline void DrawCellLine(std::uint32_t* out, std::uint8_t bits, bool ninthRepeatsEighth,
                         std::uint32_t foreground, std::uint32_t background) {
    const std::uint32_t difference = foreground ^ background;
    // A set glyph bit becomes the mask 0xFFFFFFFF, which turns background into foreground through
    // the XOR; a clear bit becomes 0 and leaves the background. Bits of 0x80 light only pixel 0.
    for (int x = 0; x < 8; ++x) out[x] = background ^ (difference & (0u - ((bits >> (7 - x)) & 1u)));
    // As a number the flag is 1 or 0, so this picks out bit 0, the eighth pixel, for line-drawing
    // codes and gives plain background for the others.
    out[8] = background ^ (difference & (0u - (bits & std::uint32_t(ninthRepeatsEighth))));
}

}  // namespace

std::uint32_t PackPixel(pc::Rgb colour) {
    const std::uint8_t bytes[4] = {colour.red, colour.green, colour.blue, 0xFF};
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

pc::Rgb Picture::At(int x, int y) const {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &pixels[std::size_t(y) * kWidth + std::size_t(x)], sizeof bytes);
    return {bytes[0], bytes[1], bytes[2]};
}

std::optional<CursorCell> DrawnCursor(const pc::Frame& frame) {
    if (!frame.cursorVisible || pc::BlinkHidden(frame.number, pc::kCursorBlinkFrames)) return std::nullopt;
    if (frame.cursorRow < 0 || frame.cursorRow >= pc::kScreenRows || frame.cursorColumn < 0 ||
        frame.cursorColumn >= pc::kScreenColumns)
        return std::nullopt;
    const auto lines = pc::CursorScanLines(frame.cursorShape);
    if (!lines) return std::nullopt;
    return CursorCell{frame.cursorRow, frame.cursorColumn, *lines};
}

void DrawFrame(const pc::Frame& frame, Picture& picture) { DrawLines(frame, picture, {0, Picture::kHeight}); }

void DrawLines(const pc::Frame& frame, Picture& picture, LineSpan lines) {
    // Does nothing to a picture that already has its full size, so lines outside the span keep
    // their pixels.
    picture.pixels.resize(std::size_t(Picture::kWidth) * Picture::kHeight);
    const int first = std::max(lines.first, 0), end = std::min(lines.end, Picture::kHeight);
    std::array<std::uint32_t, 16> colours;
    for (int c = 0; c < 16; ++c) colours[c] = PackPixel(frame.rowColours[0][c]);
    auto change = frame.colourChanges.begin();
    const bool blinkedOff = pc::BlinkHidden(frame.number);
    const std::optional<CursorCell> cursor = DrawnCursor(frame);

    std::uint32_t* out = picture.pixels.data() + std::size_t(first) * Picture::kWidth;
    for (int line = first; line < end; ++line) {
        const int row = line / kCellHeight, y = line % kCellHeight;
        const std::uint8_t* cells = frame.text.data() + row * pc::kScreenColumns * 2;
        for (; change != frame.colourChanges.end() && change->line <= line; ++change)
            colours[change->colour & 15] = PackPixel(change->rgb);
        const bool cursorLine = cursor && cursor->row == row && y >= cursor->lines.first && y <= cursor->lines.last;
        for (int column = 0; column < pc::kScreenColumns; ++column, out += kCellWidth) {
            const std::uint8_t character = cells[column * 2], attribute = cells[column * 2 + 1];
            // Bit 7 is the blink flag, so backgrounds are colours 0 to 7: attribute 0x9F is
            // background 1, foreground 15, blinking.
            const std::uint32_t background = colours[(attribute >> 4) & 7];
            std::uint32_t foreground = colours[attribute & 15];
            std::uint8_t bits = kConsoleFont[character][std::size_t(y)];
            if (cursorLine && column == cursor->column)
                bits = 0xFF;  // in the cell's own foreground, blinking or not
            else if ((attribute & 0x80) && blinkedOff)
                foreground = background;
            DrawCellLine(out, bits, character >= kLineDrawingFirst && character <= kLineDrawingLast, foreground,
                         background);
        }
    }
}

}  // namespace pixels
