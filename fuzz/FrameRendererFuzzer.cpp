// The terminal frame renderer: random frames, terminal sizes and resizes, its
// output fed to a real terminal emulator (libvterm) and read back cell by cell.
//
// The first byte chooses the colour depth; then each byte is an operation on
// the frame or the terminal, with operands from the bytes after it. After every
// render the emulator must show the frame (glyph, colours, cursor) centred in
// the terminal, or, in a terminal smaller than 80x25, the request for a bigger one.

#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "host/terminal/FrameRenderer.h"
#include "tests/support/LoopedRenderer.h"
#include "pc/Cp437.h"
#include "pc/CursorShape.h"
#include "tests/support/TerminalEmulator.h"

namespace {

using terminal::ColourDepth;
using FrameRenderer = LoopedRenderer;
constexpr int kColumns = pc::kScreenColumns, kRows = pc::kScreenRows;

bool SameColour(const TerminalEmulator& emulator, VTermColor actual, pc::Rgb expected, ColourDepth depth,
                const terminal::ColourEncoder& encoder) {
    if (depth == ColourDepth::Palette256)
        return VTERM_COLOR_IS_INDEXED(&actual) && actual.indexed.idx == encoder.Encode(expected);
    if (!VTERM_COLOR_IS_RGB(&actual)) return false;
    const VTermColor rgb = emulator.ToRgb(actual);
    return rgb.rgb.red == expected.red && rgb.rgb.green == expected.green && rgb.rgb.blue == expected.blue;
}

std::string Where(int row, int column) {
    return "(" + std::to_string(row) + "," + std::to_string(column) + ")";
}

// What a VGA shows, read off the emulator. The glyph must be the character's
// unless the cell shows no ink (drawn in its own background); the ink colour
// counts unless the cell is blank; the paper unless it is a full block.
void CheckShows(const TerminalEmulator& emulator, const pc::Frame& frame, ColourDepth depth, int originColumn,
                int originRow) {
    const bool blinkHidden = pc::BlinkHidden(frame.number);
    const auto encoder = terminal::MakeColourEncoder(depth);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const int index = row * kColumns + column;
            const std::uint8_t character = frame.text[index * 2], attribute = frame.text[index * 2 + 1];
            pc::Rgb ink = frame.rowColours[row][attribute & 0x0F];
            const pc::Rgb paper = frame.rowColours[row][(attribute >> 4) & 0x07];
            if ((attribute & 0x80) && blinkHidden) ink = paper;
            const bool noInk = encoder->Encode(ink) == encoder->Encode(paper);
            const bool blank = character == 0 || character == ' ' || character == 0xFF || noInk;
            const VTermScreenCell cell = emulator.Cell(originRow + row, originColumn + column);
            const char32_t glyph = emulator.Glyph(originRow + row, originColumn + column);
            const char32_t own = pc::Cp437CodePoint(character);
            if (noInk ? glyph != U' ' && glyph != U'\u00A0' && glyph != own : glyph != own)
                fuzz::Fail("glyph at " + Where(row, column));
            if (!blank && !SameColour(emulator, cell.fg, ink, depth, *encoder)) fuzz::Fail("ink at " + Where(row, column));
            if (character != 0xDB && !SameColour(emulator, cell.bg, paper, depth, *encoder))
                fuzz::Fail("paper at " + Where(row, column));
        }
    if (emulator.cursorVisible != frame.cursorVisible) fuzz::Fail("cursor visibility");
    if (!frame.cursorVisible) return;
    const VTermPos cursor = emulator.Cursor();
    if (cursor.row != originRow + frame.cursorRow || cursor.col != originColumn + frame.cursorColumn)
        fuzz::Fail("cursor at " + Where(cursor.row, cursor.col) + ", not " +
                   Where(originRow + frame.cursorRow, originColumn + frame.cursorColumn));
    // A cursor that starts in the cell's top quarter is a block, any other an underline.
    const auto lines = pc::CursorScanLines(frame.cursorShape);
    const bool tall = lines && lines->first <= 3;
    if (emulator.cursorShape != (tall ? VTERM_PROP_CURSORSHAPE_BLOCK : VTERM_PROP_CURSORSHAPE_UNDERLINE) ||
        !emulator.cursorBlink)
        fuzz::Fail("cursor shape");
}

void CheckAsksForMore(const TerminalEmulator& emulator, int columns, int rows) {
    const std::string message = "Please make the terminal at least 80x25 (it is " + std::to_string(columns) +
                                "x" + std::to_string(rows) + ").";
    for (int column = 0; column < columns && column < int(message.size()); ++column)
        if (emulator.Glyph(0, column) != char32_t(message[column])) fuzz::Fail("the too-small message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const ColourDepth depth = in.Byte() & 1 ? ColourDepth::Palette256 : ColourDepth::TrueColour;
    int columns = kColumns, rows = kRows;
    TerminalEmulator emulator(columns, rows);
    FrameRenderer renderer(depth);
    renderer.SetTerminalSize(columns, rows);

    pc::Frame frame;
    for (auto& row : frame.rowColours)
        for (int c = 0; c < 16; ++c)
            row[c] = {std::uint8_t(c & 4 ? 170 : 0), std::uint8_t(c & 2 ? 170 : 0), std::uint8_t(c & 1 ? 170 : 0)};

    for (int operations = 0; !in.Empty() && operations < 64; ++operations) {
        switch (in.Byte() % 8) {
            case 0: {  // a run of cells
                int cell = in.Word() % (kColumns * kRows);
                const std::uint8_t character = in.Byte(), attribute = in.Byte();
                for (int n = 1 + in.Byte(); n > 0 && cell < kColumns * kRows; --n, ++cell) {
                    frame.text[cell * 2] = character;
                    frame.text[cell * 2 + 1] = attribute;
                }
                break;
            }
            case 1: {  // a colour on a band of rows, as a fade or raster bars leave it
                const int first = in.Byte() % kRows, last = first + in.Byte() % (kRows - first);
                const int colour = in.Byte() % 16;
                const pc::Rgb rgb{in.Byte(), in.Byte(), in.Byte()};
                for (int row = first; row <= last; ++row) frame.rowColours[row][colour] = rgb;
                break;
            }
            case 2:
                frame.cursorColumn = in.Byte() % kColumns;
                frame.cursorRow = in.Byte() % kRows;
                frame.cursorShape = in.Word();
                frame.cursorVisible = in.Bit();
                break;
            case 3: frame.number += in.Byte(); break;
            case 4:  // any size, mostly big enough
                columns = in.Bit() ? 80 + in.Byte() % 60 : 1 + in.Byte() % 100;
                rows = in.Bit() ? 25 + in.Byte() % 20 : 1 + in.Byte() % 30;
                emulator.Resize(columns, rows);
                renderer.SetTerminalSize(columns, rows);
                break;
            case 5: {  // someone else writes to the terminal
                std::string stray = "\x1b[" + std::to_string(1 + in.Byte() % 40) + ";" +
                                    std::to_string(1 + in.Byte() % 120) + "H\x1b[" + std::to_string(in.Byte() % 50) + "m";
                for (int n = in.Byte() % 16; n > 0; --n) stray += char(0x20 + in.Byte() % 0x5F);
                if (in.Bit()) stray += "\x1b[?25l";
                emulator.Feed(stray);
                renderer.Invalidate();
                break;
            }
            default: break;  // the same frame again
        }
        emulator.Feed(renderer.Render(frame));
        if (renderer.TooSmall())
            CheckAsksForMore(emulator, columns, rows);
        else
            CheckShows(emulator, frame, depth, (columns - kColumns) / 2, (rows - kRows) / 2);
    }
    return 0;
}
