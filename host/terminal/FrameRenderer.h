#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/loop/ShownFrame.h"
#include "host/terminal/ColourDepth.h"
#include "host/terminal/ColourEncoder.h"
#include "host/terminal/GlyphEncoder.h"
#include "pc/Frame.h"

namespace terminal {

// Turns frames into terminal output: only the cells that look different from
// what the terminal shows, each pen side only when it changes, the cheapest
// cursor moves, the whole frame wrapped in synchronized-output marks. It knows
// cells and colours, nothing of the program that made them; how the colours
// are told is the depth's encoder's (host/terminal/ColourEncoder.h).
class FrameRenderer {
public:
    explicit FrameRenderer(ColourDepth depth) : colours_(MakeColourEncoder(depth)) {}
    // Colours and glyphs told as the given encoders tell them (glyphs: none for UTF-8).
    FrameRenderer(std::unique_ptr<ColourEncoder> colours, std::unique_ptr<GlyphEncoder> glyphs)
        : colours_(std::move(colours)), glyphs_(std::move(glyphs)) {}

    // The terminal's size; the screen is centred in it, in a black surround
    // (whatever the terminal's own background). A change redraws everything.
    void SetTerminalSize(int columns, int rows);

    // Forgets what the terminal shows (after a resume, or a write of someone
    // else's): the next frame is drawn from scratch.
    void Invalidate();

    // The bytes that make the terminal show `frame`, `change` telling which
    // rows differ from the frame it was given last (the live loop works that
    // out); none if it already shows it (where a hidden cursor stands is not shown).
    // They stand until the next call: the room for them is kept from frame to frame.
    const std::string& Render(const pc::Frame& frame, const loop::FrameChange& change);

    bool TooSmall() const { return columns_ < pc::kScreenColumns || rows_ < pc::kScreenRows; }

private:
    static constexpr TerminalColour kAnyColour = 0xFFFFFFFF;  // a side that does not show
    static constexpr int kUnknown = -1;

    // No padding, so that rows of cells compare as bytes.
    struct Cell {
        TerminalColour foreground = kAnyColour;
        TerminalColour background = kAnyColour;
        std::uint8_t glyph = 0;
        std::uint8_t unused[3] = {};
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    using Screen = std::array<Cell, pc::kScreenColumns * pc::kScreenRows>;

    struct CursorLook {
        bool visible = false;
        int column = 0, row = 0;
        int style = 0;  // DECSCUSR
        friend bool operator==(const CursorLook&, const CursorLook&) = default;
    };

    // Fills the rows of `screen` that differ from what the terminal shows
    // (all of them when that is not known), and answers which they are; the
    // others are left as they were.
    std::bitset<pc::kScreenRows> Normalise(const pc::Frame& frame, const loop::FrameChange& change,
                                           bool coloursAsShown, Screen& screen) const;
    bool RowShownAs(int row, const Cell* cells) const;
    bool RowShownAsOneCell(int row, const Cell& cell) const;
    static Cell NormalCell(std::uint8_t character, std::uint8_t attribute, const TerminalRowColours& colours,
                           bool blinkHidden);
    std::string RenderTooSmall();
    void AppendMove(std::string& out, int row, int column);
    bool CanRewrite(const Cell& cell) const;
    std::optional<std::string> Rewrite(int row, int column) const;
    void AppendCell(std::string& out, const Cell& cell);
    bool HasSurround() const { return columns_ > pc::kScreenColumns || rows_ > pc::kScreenRows; }
    void AppendSurround(std::string& out, TerminalColour black);

    void AppendGlyph(std::string& out, std::uint8_t glyph) const;

    std::unique_ptr<ColourEncoder> colours_;
    std::unique_ptr<GlyphEncoder> glyphs_;
    int columns_ = pc::kScreenColumns, rows_ = pc::kScreenRows;
    int originColumn_ = 0, originRow_ = 0;

    // What the terminal shows, in its own cells as they were sent, when
    // `known_`: the colours are the encoder's, not the frame's.
    bool known_ = false;
    bool messageShown_ = false;
    Screen shown_{};
    // Room for the cells of the rows being rendered, so that no frame builds
    // its own; rows the frame leaves as shown hold whatever they held.
    Screen target_{};
    CursorLook cursor_;
    bool cursorStyleKnown_ = false;
    int cursorStyle_ = 0;
    bool terminalCursorShown_ = true;
    std::optional<TerminalColour> surround_;  // what the cells around the screen are painted in

    std::string out_;  // what Render answers

    // The terminal's cursor and pen, in screen coordinates, or kUnknown.
    int row_ = kUnknown, column_ = kUnknown;
    TerminalColour penForeground_ = kAnyColour, penBackground_ = kAnyColour;
};

}  // namespace terminal
