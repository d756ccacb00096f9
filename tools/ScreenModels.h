/*
 * Builds whole text-mode frames in memory. MenuScreen paints its cells in layers, later ones over
 * earlier ones, then sets the cursor and the colours. Faded and RasterBars take a finished frame,
 * copy it and change nothing but the colours of its rows, so their text stays equal to the
 * original's. To combine the two, fade first: Faded computes all rows' colours anew and would wipe
 * out the bars.
 */
#pragma once

#include <string_view>

#include "pc/Frame.h"
#include "pc/Vga.h"

// Frames shaped like the program's screens, for the terminal renderer's tests
// and benchmarks (header only, so that both can use it): a title bar, a framed
// window on blue with menu lines, a highlight bar, a shaded strip, a help line
// and a status bar.
namespace screen_models {

// The position is not checked and must lie on the screen. A cell takes two bytes, character then
// attribute: on 80 columns, row 1, column 2 is cell 82, at bytes 164 and 165.
inline void Put(pc::Frame& frame, int row, int column, std::uint8_t character,
                std::uint8_t attribute) {
    const int cell = row * pc::kScreenColumns + column;
    frame.text[cell * 2] = character;
    frame.text[cell * 2 + 1] = attribute;
}

namespace detail {

// Text that runs past the last column carries on in the next row, since Put counts cells straight
// through; on the bottom row it must fit.
inline void Text(pc::Frame& frame, int row, int column, std::string_view text, std::uint8_t attribute) {
    for (char c : text) Put(frame, row, column++, std::uint8_t(c), attribute);
}

// Scales the default colours by (steps - step) / steps: step 0 gives full brightness, step equal
// to steps gives black, and a component of 42 at step 1 of 4 becomes 31. Starting from the
// defaults each time keeps repeated fades from adding up. steps must not be 0, and step must lie
// between 0 and steps.
inline void SetPalette(pc::Frame& frame, int step, int steps) {
    const pc::DacTable dac = pc::DefaultTextModeDac();
    for (auto& row : frame.rowColours)
        for (int c = 0; c < 16; ++c) {
            pc::DacEntry entry = dac[pc::Vga::DacIndexOfTextColour(c)];
            entry.red = std::uint8_t(entry.red * (steps - step) / steps);
            entry.green = std::uint8_t(entry.green * (steps - step) / steps);
            entry.blue = std::uint8_t(entry.blue * (steps - step) / steps);
            row[c] = pc::ToRgb(entry);
        }
}

}  // namespace detail

inline pc::Frame MenuScreen() {
    pc::Frame frame;
    for (int row = 0; row < pc::kScreenRows; ++row)
        for (int column = 0; column < pc::kScreenColumns; ++column) Put(frame, row, column, ' ', 0x07);
    for (int column = 0; column < 80; ++column) Put(frame, 0, column, ' ', 0x1F);
    detail::Text(frame, 0, 20, "ShadeMesh International  \x10  Application", 0x1F);

    constexpr int top = 3, bottom = 20, left = 5, right = 74;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            const bool edgeRow = row == top || row == bottom, edgeColumn = column == left || column == right;
            std::uint8_t glyph = ' ';
            if (edgeRow && edgeColumn)
                glyph = row == top ? (column == left ? 0xC9 : 0xBB) : (column == left ? 0xC8 : 0xBC);
            else if (edgeRow)
                glyph = 0xCD;
            else if (edgeColumn)
                glyph = 0xBA;
            Put(frame, row, column, glyph, 0x1F);
        }
    for (int line = 0; line < 10; ++line) {
        detail::Text(frame, 5 + line, 10, "Question number  of the form, with its answer", 0x17);
        // The text starts in column 10, so its two blanks after "number" are columns 25 and 26,
        // and the digit fills the second. Both cells are painted over the text and must come after
        // it.
        Put(frame, 5 + line, 10, 'Q', 0x1E);
        Put(frame, 5 + line, 26, std::uint8_t('0' + line), 0x1B);
    }
    // The highlight keeps the characters already there and replaces their attribute, so it has to
    // follow the menu lines. Row 8 is the line numbered 3.
    for (int column = 8; column <= 40; ++column) Put(frame, 8, column, frame.text[(8 * 80 + column) * 2], 0x70);
    // The three shades take turns by column: column 10 gets B1h, column 11 B2h and column 12 B0h.
    for (int column = 10; column < 70; ++column) Put(frame, 18, column, std::uint8_t(0xB0 + column % 3), 0x19);
    detail::Text(frame, 22, 0, "F1 Help  \x18\x19 Move  Enter Choose  Esc Back", 0x0A);
    const std::uint8_t specials[] = {0x00, 0x01, 0x7F, 0xFF, 0xDB, 0xE1, 0xFE};
    for (int i = 0; i < 7; ++i) Put(frame, 23, 50 + i, specials[i], 0x4E);
    Put(frame, 23, 60, 'B', 0x8E);  // blinking
    Put(frame, 23, 61, 0xDB, 0x8C);
    for (int column = 0; column < 80; ++column) Put(frame, 24, column, ' ', 0x70);
    detail::Text(frame, 24, 1, "smiapp  \xb3  form screen 1 of 3", 0x70);

    frame.cursorColumn = 10;
    frame.cursorRow = 22;
    frame.cursorShape = 0x0506;
    frame.cursorVisible = true;
    detail::SetPalette(frame, 0, 1);
    return frame;
}

inline pc::Frame Faded(const pc::Frame& frame, int step, int steps) {
    pc::Frame faded = frame;
    detail::SetPalette(faded, step, steps);
    return faded;
}

// Gives colour 1, the window's background, its own value in rows 5 to 14. At phase 0, row 5 has
// level 35, so red is 17 and blue 35. The pattern repeats after 64 phases; phase must not be
// negative, or the level could be too.
inline pc::Frame RasterBars(const pc::Frame& frame, int phase) {
    pc::Frame bars = frame;
    for (int row = 5; row <= 14; ++row) {
        const int level = (row * 7 + phase * 5) % 64;
        bars.rowColours[row][1] = pc::ToRgb({std::uint8_t(level / 2), 0, std::uint8_t(level)});
    }
    return bars;
}

}  // namespace screen_models
