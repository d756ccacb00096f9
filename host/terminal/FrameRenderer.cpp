#include "host/terminal/FrameRenderer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "pc/Cp437.h"
#include "pc/CursorShape.h"

namespace terminal {

namespace {

constexpr std::string_view kBeginSynchronized = "\x1b[?2026h";
constexpr std::string_view kEndSynchronized = "\x1b[?2026l";
constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::uint8_t kFullBlock = 0xDB, kBlankFF = 0xFF;
constexpr int kColumns = pc::kScreenColumns, kRows = pc::kScreenRows;

// CSI n <final>, with n left out where it would be 1.
std::string Csi(int n, char final) {
    std::string out = "\x1b[";
    if (n != 1) out += std::to_string(n);
    out += final;
    return out;
}

std::string CursorPosition(int row, int column) {  // 1-based
    if (column == 1) return row == 1 ? "\x1b[H" : Csi(row, 'H');
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

std::size_t DecimalSize(int n) {
    std::size_t digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

std::size_t CsiSize(int n) { return 3 + (n != 1 ? DecimalSize(n) : 0); }

std::size_t CursorPositionSize(int row, int column) {
    if (column == 1) return row == 1 ? 3 : CsiSize(row);
    return 4 + DecimalSize(row) + DecimalSize(column);
}

// DECSCUSR: a blinking block for a tall cursor, else a blinking underline.
int CursorStyleOf(std::uint16_t shape) {
    const auto lines = pc::CursorScanLines(shape);
    return lines && lines->first <= 3 ? 1 : 3;
}

}  // namespace

void FrameRenderer::SetTerminalSize(int columns, int rows) {
    if (columns == columns_ && rows == rows_) return;
    columns_ = columns;
    rows_ = rows;
    originColumn_ = std::max(0, (columns - kColumns) / 2);
    originRow_ = std::max(0, (rows - kRows) / 2);
    known_ = false;
    messageShown_ = false;
    surround_.reset();
}

void FrameRenderer::Invalidate() {
    known_ = false;
    messageShown_ = false;
    cursorStyleKnown_ = false;
    terminalCursorShown_ = true;
    surround_.reset();
}

// `coloursAsShown`: the colours the terminal was told before look as they did.
std::bitset<pc::kScreenRows> FrameRenderer::Normalise(const pc::Frame& frame, const loop::FrameChange& change,
                                                      bool coloursAsShown, Screen& screen) const {
    const bool blinkHidden = pc::BlinkHidden(frame.number);
    std::optional<TerminalRowColours> colours;
    const std::array<pc::Rgb, 16>* coloursOf = nullptr;
    std::bitset<pc::kScreenRows> differ;
    for (int row = 0; row < kRows; ++row) {
        if (known_ && coloursAsShown && !change.rows[std::size_t(row)]) continue;  // a row as it stands on the terminal
        const auto cells = screen.begin() + row * kColumns;
        // Rows mostly share their colours: each set is encoded once.
        if (!colours || !pc::SameRowColours(frame.rowColours[row], *coloursOf)) colours = colours_->RowColours(frame.rowColours[row]);
        coloursOf = &frame.rowColours[row];
        const auto text = frame.text.begin() + row * kColumns * 2;
        if (pc::RowIsOneCell(frame, row)) {  // a blank row, most often
            const Cell cell = NormalCell(text[0], text[1], *colours, blinkHidden);
            if (RowShownAsOneCell(row, cell)) continue;
            std::fill_n(cells, kColumns, cell);
        } else {
            for (int column = 0; column < kColumns; ++column)
                cells[column] = NormalCell(text[column * 2], text[column * 2 + 1], *colours, blinkHidden);
            if (RowShownAs(row, &*cells)) continue;
        }
        differ[std::size_t(row)] = true;
    }
    return differ;
}

// A row's colours change far more often than its look: the fades change
// every row's, most of them blank and black.
bool FrameRenderer::RowShownAs(int row, const Cell* cells) const {
    static_assert(std::has_unique_object_representations_v<Cell>);
    return known_ && std::memcmp(&shown_[std::size_t(row * kColumns)], cells, kColumns * sizeof(Cell)) == 0;
}

// Each cell of the row as shown is like the next, and the first is `cell`.
bool FrameRenderer::RowShownAsOneCell(int row, const Cell& cell) const {
    const Cell* shown = &shown_[std::size_t(row * kColumns)];
    return known_ && shown[0] == cell && std::memcmp(shown, shown + 1, (kColumns - 1) * sizeof(Cell)) == 0;
}

// What does not show need not be sent: the glyph of a cell drawn in its own
// background, the pen of a blank, the paper of a full block. A blank stays the
// blank it is, whatever its pen, as the frame's look (pc::LooksDifferent) has it.
FrameRenderer::Cell FrameRenderer::NormalCell(std::uint8_t character, std::uint8_t attribute,
                                              const TerminalRowColours& colours, bool blinkHidden) {
    Cell cell;
    cell.glyph = character == 0 ? std::uint8_t(' ') : character;
    cell.foreground = colours.foreground[attribute & 0x0F];
    cell.background = colours.background[(attribute >> 4) & 0x07];
    if ((attribute & 0x80) && blinkHidden) cell.foreground = cell.background;
    if (cell.foreground == cell.background && cell.glyph != kBlankFF) cell.glyph = ' ';
    if (cell.glyph == ' ' || cell.glyph == kBlankFF) cell.foreground = kAnyColour;
    if (cell.glyph == kFullBlock) cell.background = kAnyColour;
    return cell;
}

const std::string& FrameRenderer::Render(const pc::Frame& frame, const loop::FrameChange& change) {
    std::string& out = out_;
    out.clear();
    if (TooSmall()) return out = RenderTooSmall();

    if (!known_) colours_->Forget();
    const std::string paletteChanges = colours_->PrepareFrame(frame);
    const std::bitset<pc::kScreenRows> differ = Normalise(frame, change, paletteChanges.empty(), target_);
    const Screen& target = target_;
    const CursorLook cursor = frame.cursorVisible ? CursorLook{true, frame.cursorColumn, frame.cursorRow,
                                                                CursorStyleOf(frame.cursorShape)}
                                                  : CursorLook{};
    const bool anyCellChanged = differ.any();
    // Black as a background in the colours the frame is drawn with: on the
    // Linux console, an entry of the palette that may change.
    const bool surround = HasSurround();
    const TerminalColour black = surround ? colours_->RowColours({}).background[0] : kAnyColour;
    const bool surroundStale = surround && (!known_ || surround_ != black);
    if (!anyCellChanged && cursor == cursor_ && paletteChanges.empty() && !surroundStale) return out;

    out += kBeginSynchronized;
    if (!known_) {
        out += kResetAndClear;
        row_ = column_ = kUnknown;
        penForeground_ = penBackground_ = kAnyColour;
    }
    out += paletteChanges;
    if (surroundStale) AppendSurround(out, black);
    if (anyCellChanged && terminalCursorShown_) {
        out += kHideCursor;
        terminalCursorShown_ = false;
    }
    for (int row = 0; row < kRows && anyCellChanged; ++row) {
        if (!differ[std::size_t(row)]) continue;
        for (int column = 0; column < kColumns; ++column) {
            const int i = row * kColumns + column;
            if (known_ && target[i] == shown_[i]) continue;
            AppendMove(out, row, column);
            AppendCell(out, target[i]);
            shown_[i] = target[i];
        }
    }
    if (cursor.visible) {
        if (!cursorStyleKnown_ || cursor.style != cursorStyle_) {
            out += "\x1b[" + std::to_string(cursor.style) + " q";
            cursorStyle_ = cursor.style;
            cursorStyleKnown_ = true;
        }
        AppendMove(out, cursor.row, cursor.column);
        if (!terminalCursorShown_) out += kShowCursor;
        terminalCursorShown_ = true;
    } else if (terminalCursorShown_) {
        out += kHideCursor;
        terminalCursorShown_ = false;
    }
    out += kEndSynchronized;
    known_ = true;
    cursor_ = cursor;
    return out;
}

// Blanks in black around the screen. The terminal's own erase would leave
// them in its default background (a white one, in xterm) where it does not
// erase in the pen's colour, as many do not.
void FrameRenderer::AppendSurround(std::string& out, TerminalColour black) {
    if (penBackground_ != black) {
        out += "\x1b[";
        colours_->AppendParameters(out, true, black, penBackground_);
        out += 'm';
        penBackground_ = black;
    }
    const int right = columns_ - originColumn_ - kColumns;
    for (int row = 0; row < rows_; ++row) {
        if (row < originRow_ || row >= originRow_ + kRows) {
            out += CursorPosition(row + 1, 1);
            out.append(std::size_t(columns_), ' ');
            continue;
        }
        if (originColumn_ > 0) {
            out += CursorPosition(row + 1, 1);
            out.append(std::size_t(originColumn_), ' ');
        }
        if (right > 0) {
            out += CursorPosition(row + 1, originColumn_ + kColumns + 1);
            out.append(std::size_t(right), ' ');
        }
    }
    row_ = column_ = kUnknown;
    surround_ = black;
}

std::string FrameRenderer::RenderTooSmall() {
    if (messageShown_) return {};
    messageShown_ = true;
    known_ = false;
    const std::size_t width = std::size_t(std::max(columns_, 0));
    std::string message = "Please make the terminal at least 80x25 (it is " +
                          std::to_string(columns_) + "x" + std::to_string(rows_) + ").";
    std::string quit = "Ctrl-C quits.";
    message.resize(std::min(message.size(), width));
    quit.resize(std::min(quit.size(), width));
    // The message is drawn in the terminal's own colours, which a palette
    // faded to black would hide.
    std::string out(colours_->Restore());
    out += kResetAndClear;
    out += "\x1b[H";
    if (terminalCursorShown_) out += kHideCursor;
    terminalCursorShown_ = false;
    out += message;
    if (rows_ > 1) out += "\x1b[2H" + quit;
    return out;
}

// Whether an unchanged cell may be written again with the pen as it stands,
// to step over it more cheaply than a cursor move would.
bool FrameRenderer::CanRewrite(const Cell& cell) const {
    return (cell.foreground == kAnyColour || cell.foreground == penForeground_) &&
           (cell.background == kAnyColour || cell.background == penBackground_);
}

// The cells from the cursor up to `column` written again, if the pen suits them
// all. They are the terminal's as it shows them: cells the frame changes
// before the cursor were sent already.
std::optional<std::string> FrameRenderer::Rewrite(int row, int column) const {
    std::string glyphs;
    for (int c = column_; c < column; ++c) {
        const Cell& cell = shown_[std::size_t(row * kColumns + c)];
        if (!CanRewrite(cell)) return std::nullopt;
        AppendGlyph(glyphs, cell.glyph);
    }
    return glyphs;
}

// The candidates are weighed by their lengths and only the shortest is
// spelt out: a frame may make a hundred moves.
void FrameRenderer::AppendMove(std::string& out, int row, int column) {
    if (row == row_ && column == column_) return;
    const int terminalColumn = originColumn_ + column + 1;  // 1-based
    const int terminalRow = originRow_ + row + 1;
    enum class Horizontal { Absolute, ToColumn, FromLineStart, Relative, Rewrite };
    Horizontal best = Horizontal::Absolute;
    std::size_t bestSize = CursorPositionSize(terminalRow, terminalColumn);
    std::size_t verticalSize = 0;
    std::optional<std::string> glyphs;
    if (row_ != kUnknown) {
        // Down never from the terminal's last line, so a line feed cannot scroll.
        if (row > row_)
            verticalSize = row - row_ <= 4 ? std::size_t(row - row_) : CsiSize(row - row_);
        else if (row < row_)
            verticalSize = CsiSize(row_ - row);
        auto consider = [&](Horizontal horizontal, std::size_t size) {
            if (verticalSize + size < bestSize) {
                best = horizontal;
                bestSize = verticalSize + size;
            }
        };
        consider(Horizontal::ToColumn, CsiSize(terminalColumn));
        consider(Horizontal::FromLineStart, 1 + (terminalColumn > 1 ? CsiSize(terminalColumn - 1) : 0));
        if (column_ != kUnknown) {
            consider(Horizontal::Relative, column == column_ ? 0 : CsiSize(std::abs(column - column_)));
            // A glyph is a byte at least: a rewrite that long cannot win, and is not spelt out.
            if (row == row_ && column > column_ && column_ < kColumns &&
                std::size_t(column - column_) < bestSize)
                if ((glyphs = Rewrite(row, column))) consider(Horizontal::Rewrite, glyphs->size());
        }
    }
    if (best == Horizontal::Absolute) {
        out += CursorPosition(terminalRow, terminalColumn);
    } else {
        if (row > row_)
            out += row - row_ <= 4 ? std::string(std::size_t(row - row_), '\n') : Csi(row - row_, 'B');
        else if (row < row_)
            out += Csi(row_ - row, 'A');
        switch (best) {
            case Horizontal::ToColumn: out += Csi(terminalColumn, 'G'); break;
            case Horizontal::FromLineStart:
                out += '\r';
                if (terminalColumn > 1) out += Csi(terminalColumn - 1, 'C');
                break;
            case Horizontal::Relative:
                if (column < column_) out += Csi(column_ - column, 'D');
                else if (column > column_) out += Csi(column - column_, 'C');
                break;
            case Horizontal::Rewrite: out += *glyphs; break;
            case Horizontal::Absolute: break;
        }
    }
    row_ = row;
    column_ = column;
}

void FrameRenderer::AppendGlyph(std::string& out, std::uint8_t glyph) const {
    if (glyphs_)
        glyphs_->Append(out, glyph);
    else if (glyph >= 0x20 && glyph < 0x7F)  // most text: its own UTF-8, one byte
        out.push_back(char(glyph));
    else
        out += pc::Cp437Utf8(glyph);
}

void FrameRenderer::AppendCell(std::string& out, const Cell& cell) {
    const bool foreground = cell.foreground != kAnyColour && cell.foreground != penForeground_;
    const bool background = cell.background != kAnyColour && cell.background != penBackground_;
    if (foreground || background) {
        out += "\x1b[";
        if (foreground) colours_->AppendParameters(out, false, cell.foreground, penForeground_);
        if (foreground && background) out += ';';
        if (background) colours_->AppendParameters(out, true, cell.background, penBackground_);
        out += 'm';
        if (foreground) penForeground_ = cell.foreground;
        if (background) penBackground_ = cell.background;
    }
    AppendGlyph(out, cell.glyph);
    if (++column_ == kColumns && originColumn_ + kColumns >= columns_) column_ = kUnknown;
}

}  // namespace terminal
