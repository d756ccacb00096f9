#include <gtest/gtest.h>

#include <vterm.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/terminal/ConsolePalette.h"
#include "host/terminal/FrameRenderer.h"
#include "tests/support/LoopedRenderer.h"
#include "pc/Cp437.h"
#include "pc/Vga.h"
#include "tests/support/CaseTable.h"
#include "tests/support/TerminalEmulator.h"
#include "tools/ScreenModels.h"

using terminal::ColourDepth;
using FrameRenderer = LoopedRenderer;
using terminal::TerminalColour;
using namespace screen_models;

namespace {

constexpr std::string_view kBeginSynchronized = "\x1b[?2026h", kEndSynchronized = "\x1b[?2026l";
constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";

// The Linux console's colour numbers hold these VGA text colours: its order is
// black, red, green, brown, blue, magenta, cyan, white, then the bright ones.
constexpr int kVgaColourOfConsoleColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// A real terminal emulator that the renderer's bytes are fed to; its cells are
// then read back and compared with the frame. libvterm has no Linux console
// palette, so the emulator keeps one itself, set by ESC ] P n rrggbb and reset
// by ESC ] R as the console does, and has libvterm draw its 16 colours in it;
// a bold foreground is drawn bright there, as on the console.
class Emulator : public TerminalEmulator {
public:
    Emulator(int columns, int rows) : TerminalEmulator(columns, rows) {
        vterm_state_set_bold_highbright(State(), 1);
        ResetPalette();
    }

    void Feed(const std::string& bytes) {
        if (palettes_) SetConsolePalette(bytes);
        TerminalEmulator::Feed(bytes);
    }
    // As a terminal that takes TERM=linux but has no such palette.
    void IgnorePaletteSequences() { palettes_ = false; }
    // Black on white where nothing else is set, as xterm's default is.
    void LightDefaultColours() {
        VTermColor ink, paper;
        vterm_color_rgb(&ink, 0, 0, 0);
        vterm_color_rgb(&paper, 255, 255, 255);
        vterm_state_set_default_colors(State(), &ink, &paper);
    }
    pc::Rgb PaletteEntry(int entry) const {
        VTermColor colour;
        vterm_state_get_palette_color(State(), entry, &colour);
        return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
    }

private:
    void SetPaletteEntry(int entry, pc::Rgb rgb) {
        VTermColor colour;
        vterm_color_rgb(&colour, rgb.red, rgb.green, rgb.blue);
        vterm_state_set_palette_color(State(), entry, &colour);
    }
    void ResetPalette() {
        const pc::DacTable dac = pc::DefaultTextModeDac();
        for (int entry = 0; entry < 16; ++entry) {
            const int dacEntry = pc::Vga::DacIndexOfTextColour(kVgaColourOfConsoleColour[entry]);
            SetPaletteEntry(entry, pc::ToRgb(dac[dacEntry]));
        }
    }
    // Cells keep their colour numbers, so the order of palette changes and cell
    // writes within one feed does not change what the screen shows after it.
    void SetConsolePalette(const std::string& bytes) {
        for (std::size_t at = bytes.find("\x1b]"); at != std::string::npos; at = bytes.find("\x1b]", at + 1)) {
            if (bytes.compare(at + 2, 1, "R") == 0) ResetPalette();
            if (bytes.compare(at + 2, 1, "P") != 0 || at + 10 > bytes.size()) continue;
            const char* hex = bytes.data() + at + 3;
            auto component = [hex](int i) {
                return std::uint8_t(HexValue(hex[i]) * 16 + HexValue(hex[i + 1]));
            };
            SetPaletteEntry(HexValue(hex[0]), {component(1), component(3), component(5)});
        }
    }

    bool palettes_ = true;
};

// One side of a cell as the renderer is to draw it: the colour the frame
// gives it, and what the terminal is told (the RGB, an index of the 256, or a
// Linux console colour).
struct Side {
    pc::Rgb rgb;
    TerminalColour code;
};

// How one frame is to look on a terminal of one depth. On the Linux console
// the palette holds the frame's colours where all rows agree on them; a row
// that has its own (raster bars) is drawn in the palette's colours.
class Expectation {
public:
    Expectation(const pc::Frame& frame, ColourDepth depth)
        : frame_(frame), depth_(depth), encoder_(terminal::MakeColourEncoder(depth)) {
        if (depth == ColourDepth::LinuxConsole) palette_ = terminal::ConsolePaletteOf(frame);
    }

    void StartRow(int row) {
        const auto& colours = frame_.rowColours[row];
        rowInPalette_ = palette_.has_value();
        if (palette_) {
            codes_ = terminal::ConsoleColoursOfRow(colours, *palette_);
            for (int c = 0; c < 16; ++c)
                rowInPalette_ = rowInPalette_ && (*palette_)[terminal::ConsoleColourOf(c)] == colours[c];
            return;
        }
        for (int c = 0; c < 16; ++c) codes_.foreground[c] = encoder_->Encode(colours[c]);
        for (int c = 0; c < 8; ++c) codes_.background[c] = codes_.foreground[c];
    }
    Side Foreground(int row, int colour) const {
        return {frame_.rowColours[row][colour], codes_.foreground[colour]};
    }
    Side Background(int row, int colour) const {
        return {frame_.rowColours[row][colour], codes_.background[colour]};
    }

    bool Matches(const Emulator& emulator, VTermColor actual, const Side& side) const {
        if (depth_ == ColourDepth::TrueColour)
            return VTERM_COLOR_IS_RGB(&actual) && SameRgb(emulator.ToRgb(actual), side.rgb);
        if (!VTERM_COLOR_IS_INDEXED(&actual) || actual.indexed.idx != side.code) return false;
        if (!palette_) return true;
        // Exact where the palette holds the row's colours, else the palette's entry.
        return SameRgb(emulator.ToRgb(actual), rowInPalette_ ? side.rgb : (*palette_)[side.code]);
    }

private:
    static bool SameRgb(VTermColor shown, pc::Rgb expected) {
        return shown.rgb.red == expected.red && shown.rgb.green == expected.green &&
               shown.rgb.blue == expected.blue;
    }

    const pc::Frame& frame_;
    ColourDepth depth_;
    std::unique_ptr<terminal::ColourEncoder> encoder_;
    std::optional<terminal::ConsolePalette> palette_;
    terminal::TerminalRowColours codes_;
    bool rowInPalette_ = false;
};

// Compares every cell that shows: the glyph, the foreground unless the cell is
// blank, the background unless it is a full block. A cell drawn in its own
// background shows that colour only.
::testing::AssertionResult Shows(const Emulator& emulator, const pc::Frame& frame, ColourDepth depth,
                                 int originColumn = 0, int originRow = 0) {
    int wrong = 0;
    std::string report;
    const bool blinkHidden = pc::BlinkHidden(frame.number);
    Expectation expected(frame, depth);
    for (int row = 0; row < pc::kScreenRows; ++row) {
        expected.StartRow(row);
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            const int index = row * pc::kScreenColumns + column;
            const std::uint8_t character = frame.text[index * 2], attribute = frame.text[index * 2 + 1];
            Side foreground = expected.Foreground(row, attribute & 0x0F);
            const Side background = expected.Background(row, (attribute >> 4) & 0x07);
            if ((attribute & 0x80) && blinkHidden) foreground = background;
            const bool invisible = foreground.code == background.code;
            const bool blank = character == 0 || character == ' ' || character == 0xFF || invisible;
            const VTermScreenCell cell = emulator.Cell(originRow + row, originColumn + column);
            const char32_t glyph = emulator.Glyph(originRow + row, originColumn + column);
            std::string problem;
            if (!invisible && glyph != pc::Cp437CodePoint(character)) problem += " glyph";
            if (invisible && glyph != U' ' && glyph != U'\u00A0' && glyph != pc::Cp437CodePoint(character))
                problem += " glyph";
            if (!blank && !expected.Matches(emulator, cell.fg, foreground)) problem += " foreground";
            // A glyph that must not show may stand only in its paper's colour.
            const bool glyphDrawn = glyph != U' ' && glyph != U'\u00A0';
            if (invisible && glyphDrawn && !expected.Matches(emulator, cell.fg, background)) problem += " foreground";
            if (character != 0xDB && !expected.Matches(emulator, cell.bg, background))
                problem += " background";
            if (!problem.empty() && ++wrong <= 5)
                report += "\n  (" + std::to_string(row) + "," + std::to_string(column) + "):" + problem;
        }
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

    // A row of blanks of code 255 whose pen is first their paper's colour, then its own.
    pc::Frame blanksInkless = menu;
    for (int column = 0; column < 80; ++column) Put(blanksInkless, 20, column, 0xFF, 0x1F);
    blanksInkless.rowColours[20][15] = blanksInkless.rowColours[20][1];
    pc::Frame blanksInked = blanksInkless;
    blanksInked.rowColours[20][15] = menu.rowColours[20][15];

    std::vector<pc::Frame> blink(40, menu);  // through a whole blink cycle and into the next
    // A row of one cell over and over, the cell blinking.
    pc::Frame blinkingRow = menu;
    for (int column = 0; column < 80; ++column) Put(blinkingRow, 18, column, 'B', 0x8E);
    std::vector<pc::Frame> rowBlink(40, blinkingRow);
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
        {"a blinking row of one cell", Numbered(rowBlink)},
        {"a blank's pen", {blanksInkless, blanksInked}},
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
                                Layout{ColourDepth::LinuxConsole, 80, 25},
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
                             std::to_string(layout.columns) + "x" + std::to_string(layout.rows) + " " +
                             terminal::ColourDepthName(layout.depth).data());
                ASSERT_TRUE(Shows(emulator, frame, layout.depth, originColumn, originRow));
                const VTermPos cursor = emulator.Cursor();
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
    for (ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::LinuxConsole}) {
        SCOPED_TRACE(terminal::ColourDepthName(depth).data());
        FrameRenderer renderer(depth);
        for (const pc::Frame& frame : {menu, Faded(menu, 1, 32), RasterBars(menu, 3)}) {
            const std::string bytes = renderer.Render(frame);
            ASSERT_TRUE(bytes.starts_with("\x1b[?2026h"));
            ASSERT_TRUE(bytes.ends_with("\x1b[?2026l"));
            EXPECT_EQ(bytes.find("\x1b[?2026", 1), bytes.size() - 8) << "one begin, one end";
        }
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

    FrameRenderer console(ColourDepth::LinuxConsole);
    console.Render(menu);
    EXPECT_LE(console.Render(Faded(menu, 1, 32)).size(), 260u) << "a fade step is the palette's 16 entries";
    console.Render(menu);
    EXPECT_LE(console.Render(RasterBars(menu, 1)).size(), 1850u);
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
    EXPECT_EQ(emulator.RowText(1, 60), "Ctrl-C quits." + std::string(47, ' '));
    EXPECT_EQ(emulator.RowText(2, 60), std::string(60, ' '));
    EXPECT_EQ(renderer.Render(Faded(menu, 3, 32)), "") << "nothing drawn while too small";

    emulator.Resize(82, 25);
    renderer.SetTerminalSize(82, 25);
    const pc::Frame latest = Faded(menu, 4, 32);
    emulator.Feed(renderer.Render(latest));
    EXPECT_TRUE(Shows(emulator, latest, ColourDepth::TrueColour, 1, 0));
}

namespace {

// Every cell around the screen at its origin is a blank in black, not in the
// terminal's default colours.
::testing::AssertionResult SurroundIsBlack(const Emulator& emulator, int originColumn, int originRow) {
    int wrong = 0;
    std::string report;
    for (int row = 0; row < emulator.Rows(); ++row) {
        for (int column = 0; column < emulator.Columns(); ++column) {
            if (row >= originRow && row < originRow + pc::kScreenRows && column >= originColumn &&
                column < originColumn + pc::kScreenColumns)
                continue;
            const VTermScreenCell cell = emulator.Cell(row, column);
            const VTermColor paper = emulator.ToRgb(cell.bg);
            const bool black = !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && paper.rgb.red == 0 &&
                               paper.rgb.green == 0 && paper.rgb.blue == 0;
            if ((!black || emulator.Glyph(row, column) != U' ') && ++wrong <= 5)
                report += " (" + std::to_string(row) + "," + std::to_string(column) + ")";
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " cells of the surround not black blanks:" << report;
}

}  // namespace

// In a terminal larger than the screen, with a light background of its own
// (xterm's default), the screen sits in black: from the first frame, after
// frames that change the colours (the Linux console's palette), and after a
// resize; with the screen at the centre, drawn as ever.
TEST(FrameRenderer, TheSurroundIsBlack) {
    const pc::Frame menu = MenuScreen();
    for (ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Palette256, ColourDepth::LinuxConsole}) {
        SCOPED_TRACE(terminal::ColourDepthName(depth).data());
        Emulator emulator(100, 30);
        emulator.LightDefaultColours();
        FrameRenderer renderer(depth);
        renderer.SetTerminalSize(100, 30);
        emulator.Feed(renderer.Render(menu));
        EXPECT_TRUE(Shows(emulator, menu, depth, 10, 2));
        EXPECT_TRUE(SurroundIsBlack(emulator, 10, 2));

        const pc::Frame faded = Faded(menu, 12, 32);
        emulator.Feed(renderer.Render(faded));
        EXPECT_TRUE(Shows(emulator, faded, depth, 10, 2));
        EXPECT_TRUE(SurroundIsBlack(emulator, 10, 2)) << "after a fade step";

        emulator.Resize(123, 41);
        renderer.SetTerminalSize(123, 41);
        emulator.Feed(renderer.Render(menu));
        EXPECT_TRUE(Shows(emulator, menu, depth, 21, 8));
        EXPECT_TRUE(SurroundIsBlack(emulator, 21, 8)) << "after a resize";

        emulator.Feed("\x1b[0m\x1b[2J");  // someone else's clear
        renderer.Invalidate();
        emulator.Feed(renderer.Render(menu));
        EXPECT_TRUE(SurroundIsBlack(emulator, 21, 8)) << "drawn afresh";
    }
}

namespace {

using Colours = std::array<pc::Rgb, 16>;  // by VGA text colour, as a frame row holds them

// The Linux console's palette sequences for `wanted`: ESC ] P n rrggbb for each
// colour number whose value `shown` does not already have, then ST.
std::string PaletteSequences(const Colours* shown, const Colours& wanted) {
    std::string out;
    for (int entry = 0; entry < 16; ++entry) {
        const pc::Rgb rgb = wanted[kVgaColourOfConsoleColour[entry]];
        if (shown && (*shown)[kVgaColourOfConsoleColour[entry]] == rgb) continue;
        char sequence[16];
        std::snprintf(sequence, sizeof sequence, "\x1b]P%x%02x%02x%02x", entry, rgb.red, rgb.green, rgb.blue);
        out += sequence;
    }
    return out.empty() ? out : out + "\x1b\\";
}

}  // namespace

// On the Linux console a frame's colours go into the console's palette, and
// cells keep their colour numbers, so a fade is the palette alone.
TEST(FrameRenderer, LinuxConsolePaletteFollowsTheFrame) {
    const pc::Frame menu = MenuScreen(), faded = Faded(menu, 1, 32);
    const pc::Frame almostDark = Faded(menu, 31, 32), dark = Faded(menu, 32, 32);
    const Colours& normal = menu.rowColours[0];
    pc::Frame mostRows = menu;  // most rows give colour 1 a value of their own
    for (int row = 0; row < 15; ++row) mostRows.rowColours[row][1] = {255, 255, 0};
    Colours mostRowsColours = normal;
    mostRowsColours[1] = {255, 255, 0};

    struct Case {
        const char* name;
        std::vector<pc::Frame> before;
        bool givenBack;  // the terminal was given back and taken again before `frame`
        pc::Frame frame;
        std::string palette;  // the palette sequences it takes, first in the frame
        bool paletteOnly;     // and nothing else inside the frame's marks
    } cases[] = {
        {"first frame: all 16", {}, false, menu, PaletteSequences(nullptr, normal), false},
        {"a fade step: the palette only", {menu}, false, faded,
         PaletteSequences(&normal, faded.rowColours[0]), true},
        {"to black: still no cell", {almostDark}, false, dark,
         PaletteSequences(&almostDark.rowColours[0], dark.rowColours[0]), true},
        {"raster bars on 10 rows: the palette stays, those rows change", {menu}, false,
         RasterBars(menu, 1), "", false},
        {"a colour most rows change: the palette follows them, the others take its nearest", {menu}, false,
         mostRows, PaletteSequences(&normal, mostRowsColours), false},
        {"given back and taken again: all 16", {menu, faded}, true, faded,
         PaletteSequences(nullptr, faded.rowColours[0]), false},
        {"unchanged frame: nothing", {menu, faded}, false, faded, "", true},
    };
    ForEachCase(cases, [](const Case& c) {
        Emulator emulator(80, 25);
        FrameRenderer renderer(ColourDepth::LinuxConsole);
        for (const pc::Frame& frame : c.before) emulator.Feed(renderer.Render(frame));
        if (c.givenBack) {
            emulator.Feed(std::string(terminal::kResetConsolePalette));
            renderer.Invalidate();
        }
        const std::string bytes = renderer.Render(c.frame);
        emulator.Feed(bytes);
        EXPECT_TRUE(Shows(emulator, c.frame, ColourDepth::LinuxConsole));

        const bool fromScratch = c.before.empty() || c.givenBack;
        const std::string start =
            std::string(kBeginSynchronized) + (fromScratch ? std::string(kResetAndClear) : "") + c.palette;
        if (c.paletteOnly) {
            EXPECT_EQ(bytes, c.palette.empty() ? "" : start + std::string(kEndSynchronized));
        } else {
            ASSERT_TRUE(bytes.starts_with(start)) << bytes.substr(0, start.size() + 20);
            EXPECT_EQ(bytes.find("\x1b]", start.size()), std::string::npos) << "no other palette change";
        }
    });
}

// A terminal that takes TERM=linux but ignores the palette sequences, as the
// console before any are sent, still shows the VGA's own colours: each text
// colour is drawn in the console colour of its name (blue as blue, brown as brown).
TEST(FrameRenderer, LinuxConsoleColoursAreNamedAsTheVgasAre) {
    const pc::Frame menu = MenuScreen();
    Emulator emulator(80, 25);
    emulator.IgnorePaletteSequences();
    FrameRenderer renderer(ColourDepth::LinuxConsole);
    emulator.Feed(renderer.Render(menu));
    EXPECT_TRUE(Shows(emulator, menu, ColourDepth::LinuxConsole));
}

// The too-small message is drawn in the terminal's own colours; a palette faded
// to black would hide it. Once the terminal is large enough, the palette is set again.
TEST(FrameRenderer, LinuxConsoleAsksForALargerTerminalInItsOwnColours) {
    const pc::Frame dark = Faded(MenuScreen(), 32, 32);
    Emulator emulator(60, 20);
    FrameRenderer renderer(ColourDepth::LinuxConsole);
    emulator.Feed(renderer.Render(dark));
    renderer.SetTerminalSize(60, 20);
    emulator.Feed(renderer.Render(dark));
    EXPECT_EQ(emulator.RowText(0, 13), "Please make t");
    EXPECT_EQ(emulator.PaletteEntry(0), (pc::Rgb{0, 0, 0}));
    EXPECT_EQ(emulator.PaletteEntry(7), (pc::Rgb{170, 170, 170})) << "the message's own grey";

    emulator.Resize(80, 25);
    renderer.SetTerminalSize(80, 25);
    emulator.Feed(renderer.Render(dark));
    EXPECT_TRUE(Shows(emulator, dark, ColourDepth::LinuxConsole));
}
