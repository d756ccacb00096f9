/*
 * Works out which scan lines must be redrawn to turn the picture of one frame into that of the
 * next, without drawing either. The frame comparison gathers lines in one set, in steps that build
 * on each other: rows with different text are marked whole, then cursor, blinking and colour
 * changes add lines in the remaining rows, and Spans joins the result into ranges. A second
 * comparison works on finished pictures, pixel by pixel, and gives a single range.
 */
#include "host/pixels/PictureChange.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>

#include "host/pixels/ConsoleFont.h"

namespace pixels {

namespace {

using LineSet = std::bitset<Picture::kHeight>;
using ColourSet = std::uint16_t;  // bit c: text colour c

// For each character, bit y set where its glyph has ink on scan line y.
std::array<std::uint16_t, kGlyphCount> InkLines() {
    std::array<std::uint16_t, kGlyphCount> ink{};
    for (int character = 0; character < kGlyphCount; ++character)
        for (int y = 0; y < kGlyphRows; ++y)
            if (kConsoleFont[std::size_t(character)][std::size_t(y)] != 0) ink[std::size_t(character)] |= 1u << y;
    return ink;
}

const std::array<std::uint16_t, kGlyphCount>& InkLinesOf() {
    // Built on the first call and kept, since filling it reads all 4,096 glyph bytes.
    static const std::array<std::uint16_t, kGlyphCount> ink = InkLines();
    return ink;
}

const std::uint8_t* RowCells(const pc::Frame& frame, int row) {
    return frame.text.data() + std::size_t(row) * pc::kScreenColumns * 2;
}

bool SameRowText(const pc::Frame& a, const pc::Frame& b, int row) {
    return std::equal(RowCells(a, row), RowCells(a, row) + pc::kScreenColumns * 2, RowCells(b, row));
}

void MarkLines(LineSet& lines, int first, int end) {
    for (int line = first; line < end; ++line) lines.set(std::size_t(line));
}

void MarkCursor(LineSet& lines, const CursorCell& cursor) {
    MarkLines(lines, cursor.row * kCellHeight + cursor.lines.first, cursor.row * kCellHeight + cursor.lines.last + 1);
}

bool SameCursor(const std::optional<CursorCell>& a, const std::optional<CursorCell>& b) {
    // Two missing cursors are the same, and one missing is a difference; past this line both can
    // be dereferenced.
    if (!a || !b) return !a && !b;
    return a->row == b->row && a->column == b->column && a->lines == b->lines;
}

// The lines of a blinking character's glyph that have ink, on rows whose text
// is the same in both frames (the others are redrawn whole).
void MarkBlinkingText(LineSet& lines, const pc::Frame& frame, const std::bitset<pc::kScreenRows>& rowsRedrawn) {
    for (int row = 0; row < pc::kScreenRows; ++row) {
        if (rowsRedrawn[std::size_t(row)]) continue;
        std::uint16_t ink = 0;
        const std::uint8_t* cells = RowCells(frame, row);
        // The row's blinking glyphs are merged into one mask, because a scan line is redrawn whole
        // however many of its cells need it. Lines without ink show only background, which
        // blinking does not alter.
        for (int column = 0; column < pc::kScreenColumns; ++column)
            if (cells[column * 2 + 1] & 0x80) ink |= InkLinesOf()[cells[column * 2]];
        for (int y = 0; y < kCellHeight; ++y)
            if (ink >> y & 1) lines.set(std::size_t(row * kCellHeight + y));
    }
}

// The colours scan line `y` of a row shows: every cell's background, and the
// foreground of a cell with ink on that line or a cursor drawn there.
ColourSet ColoursShown(const std::uint8_t* cells, int row, int y, const std::optional<CursorCell>& cursor) {
    ColourSet shown = 0;
    // The caller passes one cursor for both frames. Where theirs differ, the lines are marked
    // before colours are compared, so this is not asked about them.
    const bool cursorLine = cursor && cursor->row == row && y >= cursor->lines.first && y <= cursor->lines.last;
    for (int column = 0; column < pc::kScreenColumns; ++column) {
        const std::uint8_t character = cells[column * 2], attribute = cells[column * 2 + 1];
        shown |= ColourSet(1u << ((attribute >> 4) & 7));
        // A blinking character's foreground counts even while it is blinked off, so a line may be
        // marked although its pixels stay the same.
        if ((InkLinesOf()[character] >> y & 1) || (cursorLine && cursor->column == column))
            shown |= ColourSet(1u << (attribute & 15));
    }
    return shown;
}

// The text colours of each scan line, walked from the top as the beam records
// them: rowColours[0] with the changes up to the line applied.
class LineColours {
public:
    explicit LineColours(const pc::Frame& frame)
        : colours_(frame.rowColours[0]), change_(frame.colourChanges.begin()), end_(frame.colourChanges.end()) {}

    // Goes to `line`; returns the colours that changed on the way.
    ColourSet MoveTo(int line) {
        // Lines must be asked for in rising order, since applied changes are not undone. A colour
        // changed twice on the way is reported once and keeps the later value.
        ColourSet changed = 0;
        for (; change_ != end_ && change_->line <= line; ++change_) {
            colours_[change_->colour & 15] = change_->rgb;
            changed |= ColourSet(1u << (change_->colour & 15));
        }
        return changed;
    }
    const pc::Rgb& operator[](int colour) const { return colours_[std::size_t(colour)]; }

private:
    std::array<pc::Rgb, 16> colours_;
    // These point into the frame's own list, so the frame must outlive this object.
    std::vector<pc::ColourChange>::const_iterator change_, end_;
};

void MarkColourChanges(LineSet& lines, const pc::Frame& a, const pc::Frame& b,
                       const std::bitset<pc::kScreenRows>& rowsRedrawn, const std::optional<CursorCell>& cursor) {
    LineColours coloursA(a), coloursB(b);
    // Holds the colours whose values differ between the frames at the current line. Compare
    // refreshes only the bits it is asked about, setting or clearing each, so a colour that
    // becomes equal again further down stops causing redraws.
    ColourSet differing = 0;
    const auto compare = [&](ColourSet which) {
        for (int colour = 0; colour < 16; ++colour)
            if (which >> colour & 1)
                differing = ColourSet(coloursA[colour] == coloursB[colour] ? differing & ~(1u << colour)
                                                                           : differing | (1u << colour));
    };
    // All sixteen are compared once for the top of the screen; after that only a colour that
    // either frame changes can need a new look.
    compare(0xFFFF);
    for (int line = 0; line < Picture::kHeight; ++line) {
        // This has to come before the skip below: both walks must pass through skipped lines too,
        // or later lines would be compared with stale colours.
        compare(ColourSet(coloursA.MoveTo(line) | coloursB.MoveTo(line)));
        const int row = line / kCellHeight;
        if (differing == 0 || rowsRedrawn[std::size_t(row)] || lines[std::size_t(line)]) continue;
        // Only rows with equal text get here, so the cells of one frame stand for both. A
        // differing colour that the line does not show costs no redraw.
        if (ColoursShown(RowCells(a, row), row, line % kCellHeight, cursor) & differing) lines.set(std::size_t(line));
    }
}

std::vector<LineSpan> Spans(const LineSet& lines) {
    std::vector<LineSpan> spans;
    for (int line = 0; line < Picture::kHeight;) {
        if (!lines[std::size_t(line)]) {
            ++line;
            continue;
        }
        const int first = line;
        while (line < Picture::kHeight && lines[std::size_t(line)]) ++line;
        if (!spans.empty() && first - spans.back().end < kCellHeight)
            spans.back().end = line;
        else
            spans.push_back({first, line});
    }
    return spans;
}

}  // namespace

std::vector<LineSpan> ChangedLines(const pc::Frame& before, const pc::Frame& after) {
    LineSet lines;
    std::bitset<pc::kScreenRows> rowsRedrawn;
    for (int row = 0; row < pc::kScreenRows; ++row)
        if (!SameRowText(before, after, row)) {
            // Remembered apart from the line set, so that the later steps can pass over the whole
            // row without looking at its cells.
            rowsRedrawn.set(std::size_t(row));
            MarkLines(lines, row * kCellHeight, (row + 1) * kCellHeight);
        }
    const std::optional<CursorCell> cursorBefore = DrawnCursor(before), cursorAfter = DrawnCursor(after);
    if (!SameCursor(cursorBefore, cursorAfter)) {
        // The old place is marked as well as the new one, so that a cursor that moved or vanished
        // is wiped there.
        if (cursorBefore) MarkCursor(lines, *cursorBefore);
        if (cursorAfter) MarkCursor(lines, *cursorAfter);
    }
    // Either frame would do here, because the rows that are not skipped have the same text in
    // both.
    if (pc::BlinkHidden(before.number) != pc::BlinkHidden(after.number)) MarkBlinkingText(lines, after, rowsRedrawn);
    // Where the cursor is not the same its lines are redrawn already.
    MarkColourChanges(lines, before, after, rowsRedrawn, cursorAfter);
    return Spans(lines);
}

LineSpan ChangedLines(const Picture& before, const Picture& after) {
    const auto line = [](const Picture& picture, int y) { return picture.pixels.begin() + y * Picture::kWidth; };
    // Both pictures must hold their full size, as the comparison reads whole rows without
    // checking.
    const auto same = [&](int y) { return std::equal(line(before, y), line(before, y + 1), line(after, y)); };
    int first = 0, end = Picture::kHeight;
    while (first < end && same(first)) ++first;
    // Equal pictures end here with the empty span. Otherwise line `first` is known to differ,
    // which stops the backward loop below without a bound of its own.
    if (first == end) return {};
    while (same(end - 1)) --end;
    return {first, end};
}

}  // namespace pixels
