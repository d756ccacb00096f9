#include <gtest/gtest.h>

#include <vterm.h>

#include <string>
#include <utility>
#include <vector>

#include "host/terminal/FrameRenderer.h"
#include "pc/Cp437.h"
#include "tools/ScreenModels.h"

using terminal::ColourDepth;
using terminal::FrameRenderer;
using namespace screen_models;

namespace {

// A real terminal emulator that the renderer's bytes are fed to; its cells are
// then read back and compared with the frame.
class Emulator {
public:
    Emulator(int columns, int rows) : vterm_(vterm_new(rows, columns)) {
        vterm_set_utf8(vterm_, 1);
        screen_ = vterm_obtain_screen(vterm_);
        callbacks_.settermprop = &Emulator::OnTermProp;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vterm_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void Feed(const std::string& bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }
    void Resize(int columns, int rows) { vterm_set_size(vterm_, rows, columns); }

    VTermScreenCell Cell(int row, int column) const {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }
    char32_t Glyph(int row, int column) const {
        const std::uint32_t c = Cell(row, column).chars[0];
        return c == 0 ? U' ' : char32_t(c);
    }
    VTermPos CursorPosition() const {
        VTermPos position;
        vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
        return position;
    }
    std::string RowText(int row, int columns) const {
        std::string text;
        for (int column = 0; column < columns; ++column) text += char(Glyph(row, column) & 0x7F);
        return text;
    }
    VTermColor ToRgb(VTermColor colour) const {
        vterm_screen_convert_color_to_rgb(screen_, &colour);
        return colour;
    }

    bool cursorVisible = true, cursorBlink = false;
    int cursorShape = 0;

private:
    static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<Emulator*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean;
        if (prop == VTERM_PROP_CURSORBLINK) self->cursorBlink = value->boolean;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = value->number;
        return 1;
    }

    VTerm* vterm_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
};

bool SameColour(const Emulator& emulator, VTermColor actual, pc::Rgb expected, ColourDepth depth) {
    if (depth == ColourDepth::Palette256)
        return VTERM_COLOR_IS_INDEXED(&actual) &&
               actual.indexed.idx == terminal::EncodeColour(expected, depth);
    if (!VTERM_COLOR_IS_RGB(&actual)) return false;
    const VTermColor rgb = emulator.ToRgb(actual);
    return rgb.rgb.red == expected.red && rgb.rgb.green == expected.green &&
           rgb.rgb.blue == expected.blue;
}

// Compares every cell that shows: the glyph, the foreground unless the cell is
// blank, the background unless it is a full block. A cell drawn in its own
// background shows that colour only.
::testing::AssertionResult Shows(const Emulator& emulator, const pc::Frame& frame, ColourDepth depth,
                                 int originColumn = 0, int originRow = 0) {
    int wrong = 0;
    std::string report;
    const bool blinkHidden = (frame.number / FrameRenderer::kBlinkFrames) % 2 == 1;
    for (int row = 0; row < pc::kScreenRows; ++row)
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            const int index = row * pc::kScreenColumns + column;
            const std::uint8_t character = frame.text[index * 2], attribute = frame.text[index * 2 + 1];
            pc::Rgb foreground = frame.rowColours[row][attribute & 0x0F];
            const pc::Rgb background = frame.rowColours[row][(attribute >> 4) & 0x07];
            if ((attribute & 0x80) && blinkHidden) foreground = background;
            const bool invisible = terminal::EncodeColour(foreground, depth) ==
                                   terminal::EncodeColour(background, depth);
            const bool blank = character == 0 || character == ' ' || character == 0xFF || invisible;
            const VTermScreenCell cell = emulator.Cell(originRow + row, originColumn + column);
            const char32_t glyph = emulator.Glyph(originRow + row, originColumn + column);
            std::string problem;
            if (!invisible && glyph != pc::Cp437CodePoint(character)) problem += " glyph";
            if (invisible && glyph != U' ' && glyph != U'\u00A0' && glyph != pc::Cp437CodePoint(character))
                problem += " glyph";
            if (!blank && !SameColour(emulator, cell.fg, foreground, depth)) problem += " foreground";
            if (character != 0xDB && !SameColour(emulator, cell.bg, background, depth))
                problem += " background";
            if (!problem.empty() && ++wrong <= 5)
                report += "\n  (" + std::to_string(row) + "," + std::to_string(column) + "):" + problem;
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " cells wrong" << report;
}

std::vector<pc::Frame> Numbered(std::vector<pc::Frame> frames) {
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i].number = i;
    return frames;
}

struct Scenario {
    const char* name;
    std::vector<pc::Frame> frames;
};

std::vector<Scenario> Scenarios() {
    const pc::Frame menu = MenuScreen();
    std::vector<pc::Frame> fadeOut, fadeIn;
    for (int step = 0; step <= 32; ++step) fadeOut.push_back(Faded(menu, step, 32));
    for (int step = 32; step >= 0; --step) fadeIn.push_back(Faded(menu, step, 32));

    pc::Frame oneCell = menu;
    Put(oneCell, 12, 40, 'X', 0x1C);
    pc::Frame corners = menu;
    Put(corners, 0, 0, 0xDA, 0x4F);
    Put(corners, 0, 79, 0xBF, 0x4F);
    Put(corners, 24, 0, 0xC0, 0x4F);
    Put(corners, 24, 79, 0xD9, 0x4F);
    for (int column = 60; column < 80; ++column) Put(corners, 10, column, '=', 0x2E);
    Put(corners, 11, 0, '!', 0x2E);
    pc::Frame moved = menu;
    moved.cursorColumn = 79;
    moved.cursorRow = 24;
    pc::Frame hidden = moved;
    hidden.cursorVisible = false;
    hidden.cursorShape = 0x2607;

    // Cursor moves that are cheapest relative: up one row, and back from a run
    // that ended in the last column.
    pc::Frame above = menu;
    Put(above, 4, 5, '*', 0x1E);
    above.cursorRow = 3;
    above.cursorColumn = 6;
    pc::Frame backFromTheEdge = menu;
    for (int column = 70; column < 80; ++column) Put(backFromTheEdge, 22, column, '#', 0x0E);
    backFromTheEdge.cursorColumn = 75;

    std::vector<pc::Frame> blink(40, menu);  // through a whole blink cycle and into the next
    return {
        {"first frame", {menu}},
        {"fade out", fadeOut},
        {"fade in", fadeIn},
        {"raster bars", {menu, RasterBars(menu, 0), RasterBars(menu, 1), RasterBars(menu, 2)}},
        {"one changed cell", {menu, oneCell, menu}},
        {"corners and a run to the last column", {menu, corners, menu, corners}},
        {"cursor moved, then hidden", {menu, moved, hidden, menu}},
        {"cursor up from a change", {menu, above}},
        {"cursor back from the last column", {menu, backFromTheEdge}},
        {"blink", Numbered(blink)},
    };
}

}  // namespace

TEST(FrameRenderer, TerminalShowsEveryFrame) {
    struct Layout {
        ColourDepth depth;
        int columns, rows;
    };
    for (const Layout layout : {Layout{ColourDepth::TrueColour, 80, 25},
                                Layout{ColourDepth::Palette256, 80, 25},
                                Layout{ColourDepth::TrueColour, 101, 31}}) {
        for (const Scenario& scenario : Scenarios()) {
            Emulator emulator(layout.columns, layout.rows);
            FrameRenderer renderer(layout.depth);
            renderer.SetTerminalSize(layout.columns, layout.rows);
            const int originColumn = (layout.columns - 80) / 2, originRow = (layout.rows - 25) / 2;
            for (std::size_t i = 0; i < scenario.frames.size(); ++i) {
                const pc::Frame& frame = scenario.frames[i];
                emulator.Feed(renderer.Render(frame));
                SCOPED_TRACE(std::string(scenario.name) + ", frame " + std::to_string(i) + ", " +
                             std::to_string(layout.columns) + "x" + std::to_string(layout.rows) +
                             (layout.depth == ColourDepth::TrueColour ? " 24-bit" : " 256"));
                ASSERT_TRUE(Shows(emulator, frame, layout.depth, originColumn, originRow));
                const VTermPos cursor = emulator.CursorPosition();
                EXPECT_EQ(emulator.cursorVisible, frame.cursorVisible);
                if (frame.cursorVisible) {
                    EXPECT_EQ(cursor.row, originRow + frame.cursorRow);
                    EXPECT_EQ(cursor.col, originColumn + frame.cursorColumn);
                    EXPECT_EQ(emulator.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
                    EXPECT_TRUE(emulator.cursorBlink);
                }
            }
            if (originRow > 0) {
                EXPECT_EQ(emulator.RowText(0, layout.columns), std::string(layout.columns, ' '))
                    << "the margin above the centred screen stays empty";
            }
        }
    }
}

TEST(FrameRenderer, SendsNothingWhenNothingShowsDifferently) {
    const pc::Frame menu = MenuScreen();
    pc::Frame invisibleChanges = menu;
    Put(invisibleChanges, 1, 0, ' ', 0x04);   // a blank's foreground
    Put(invisibleChanges, 23, 54, 0xDB, 0x3E);  // a full block's background
    Put(invisibleChanges, 2, 0, 'x', 0x00);   // a glyph in its own background
    invisibleChanges.number = 5;             // within the same blink phase
    FrameRenderer renderer(ColourDepth::TrueColour);
    EXPECT_FALSE(renderer.Render(menu).empty());
    EXPECT_EQ(renderer.Render(menu), "");
    EXPECT_EQ(renderer.Render(invisibleChanges), "");

    // No marks and no cursor move for a cursor that does not show.
    pc::Frame hidden = menu;
    hidden.cursorVisible = false;
    hidden.cursorShape = 0x2607;
    EXPECT_FALSE(renderer.Render(hidden).empty());
    for (const auto& [column, row] : {std::pair{0, 0}, std::pair{79, 24}, std::pair{12, 3}}) {
        hidden.cursorColumn = column;
        hidden.cursorRow = row;
        hidden.cursorShape ^= 0x0001;
        EXPECT_EQ(renderer.Render(hidden), "") << "hidden cursor at " << column << "," << row;
    }
}

TEST(FrameRenderer, EachFrameIsOneSynchronizedUpdate) {
    const pc::Frame menu = MenuScreen();
    FrameRenderer renderer(ColourDepth::TrueColour);
    for (const pc::Frame& frame : {menu, Faded(menu, 1, 32), RasterBars(menu, 3)}) {
        const std::string bytes = renderer.Render(frame);
        ASSERT_TRUE(bytes.starts_with("\x1b[?2026h"));
        ASSERT_TRUE(bytes.ends_with("\x1b[?2026l"));
        EXPECT_EQ(bytes.find("\x1b[?2026", 1), bytes.size() - 8) << "one begin, one end";
    }
}

TEST(FrameRenderer, BytesWithinTheirBudgets) {
    const pc::Frame menu = MenuScreen();
    FrameRenderer renderer(ColourDepth::TrueColour);
    renderer.Render(menu);
    EXPECT_LE(renderer.Render(Faded(menu, 1, 32)).size(), 3300u);
    renderer.Render(menu);
    EXPECT_LE(renderer.Render(RasterBars(menu, 1)).size(), 1850u);
    EXPECT_LE(renderer.Render(RasterBars(menu, 2)).size(), 1850u);
}

TEST(FrameRenderer, RepaintsWhatSomeoneElseWrote) {
    const pc::Frame menu = MenuScreen();
    Emulator emulator(80, 25);
    FrameRenderer renderer(ColourDepth::TrueColour);
    emulator.Feed(renderer.Render(menu));
    emulator.Feed("\x1b[5;5H\x1b[1;31;44mstray text\x1b[12;1Hmore\x1b[?25l");
    renderer.Invalidate();
    emulator.Feed(renderer.Render(menu));
    EXPECT_TRUE(Shows(emulator, menu, ColourDepth::TrueColour));
    EXPECT_TRUE(emulator.cursorVisible);
}

TEST(FrameRenderer, AskForALargerTerminalAndRedrawWhenItIs) {
    const pc::Frame menu = MenuScreen();
    Emulator emulator(60, 20);
    FrameRenderer renderer(ColourDepth::TrueColour);
    renderer.SetTerminalSize(80, 25);
    emulator.Feed(renderer.Render(menu));
    renderer.SetTerminalSize(60, 20);
    emulator.Feed(renderer.Render(menu));
    EXPECT_EQ(emulator.RowText(0, 60),
              "Please make the terminal at least 80x25 (it is 60x20).      ");
    EXPECT_EQ(emulator.RowText(1, 60), std::string(60, ' '));
    EXPECT_EQ(renderer.Render(Faded(menu, 3, 32)), "") << "nothing drawn while too small";

    emulator.Resize(82, 25);
    renderer.SetTerminalSize(82, 25);
    const pc::Frame latest = Faded(menu, 4, 32);
    emulator.Feed(renderer.Render(latest));
    EXPECT_TRUE(Shows(emulator, latest, ColourDepth::TrueColour, 1, 0));
}
