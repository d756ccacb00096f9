#pragma once

// A real terminal emulator (libvterm) that a program's output is fed to, and
// whose cells, cursor and modes are then read back. Header-only: the tests,
// the benchmarks and the fuzzers (built by clang with instrumentation of their
// own) all use it; each links libvterm itself.
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TerminalEmulator {
public:
    TerminalEmulator(int columns, int rows) : vterm_(vterm_new(rows, columns)) {
        vterm_set_utf8(vterm_, 1);
        screen_ = vterm_obtain_screen(vterm_);
        callbacks_.settermprop = &TerminalEmulator::OnTermProp;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~TerminalEmulator() { vterm_free(vterm_); }
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    // A second screen for CSI ? 1049 h, as xterm keeps; without it libvterm
    // stays on its one screen and never reports the switch.
    void KeepAlternateScreen() { vterm_screen_enable_altscreen(screen_, 1); }

    void Feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }
    void Feed(const char* bytes, std::size_t count) { vterm_input_write(vterm_, bytes, count); }
    void Resize(int columns, int rows) { vterm_set_size(vterm_, rows, columns); }

    int Columns() const {
        int rows = 0, columns = 0;
        vterm_get_size(vterm_, &rows, &columns);
        return columns;
    }
    int Rows() const {
        int rows = 0, columns = 0;
        vterm_get_size(vterm_, &rows, &columns);
        return rows;
    }

    VTermScreenCell Cell(int row, int column) const {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }
    // What the cell shows; a cell never written shows a space.
    char32_t Glyph(int row, int column) const {
        const std::uint32_t c = Cell(row, column).chars[0];
        return c == 0 ? U' ' : char32_t(c);
    }
    std::u32string Row(int row) const {
        std::u32string glyphs;
        for (int column = 0; column < Columns(); ++column) glyphs += Glyph(row, column);
        return glyphs;
    }
    // The row's first `columns` cells as ASCII, '?' for any other glyph.
    std::string RowText(int row, int columns) const {
        std::string text;
        for (int column = 0; column < columns; ++column) text += Ascii(Glyph(row, column));
        return text;
    }
    bool Shows(std::u32string_view glyphs) const {
        for (int row = 0; row < Rows(); ++row)
            if (Row(row).find(glyphs) != std::u32string::npos) return true;
        return false;
    }
    bool ShowsAnything() const {
        for (int row = 0; row < Rows(); ++row)
            if (Row(row).find_first_not_of(U' ') != std::u32string::npos) return true;
        return false;
    }
    // The whole screen as ASCII, a line a row, for a failure message.
    std::string Dump() const {
        std::string dump;
        for (int row = 0; row < Rows(); ++row) dump += RowText(row, Columns()) + '\n';
        return dump;
    }

    VTermPos Cursor() const {
        VTermPos position;
        vterm_state_get_cursorpos(State(), &position);
        return position;
    }
    // A colour as the screen draws it: an indexed one turned into its RGB.
    VTermColor ToRgb(VTermColor colour) const {
        vterm_screen_convert_color_to_rgb(screen_, &colour);
        return colour;
    }

    VTerm* Terminal() const { return vterm_; }
    VTermState* State() const { return vterm_obtain_state(vterm_); }

    // What the bytes fed so far last set.
    bool cursorVisible = true, cursorBlink = false;
    int cursorShape = 0;
    bool alternateScreen = false;  // only with KeepAlternateScreen()

private:
    static char Ascii(char32_t glyph) { return glyph < 0x80 ? char(glyph) : '?'; }

    static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<TerminalEmulator*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean;
        if (prop == VTERM_PROP_CURSORBLINK) self->cursorBlink = value->boolean;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = value->number;
        if (prop == VTERM_PROP_ALTSCREEN) self->alternateScreen = value->boolean;
        return 1;
    }

    VTerm* vterm_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
};
