// BBS terminals: code page 437 glyphs, the 16 colours with a palette set as
// the DAC stands, CTerm's answer, and code page 437 keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/BbsTerminal.h"
#include "host/terminal/Cp437Glyphs.h"
#include "host/terminal/KeyDecoder.h"
#include "host/terminal/TerminalProbe.h"
#include "pc/BiosKeys.h"
#include "pc/Cp437.h"
#include "pc/Vga.h"
#include "tests/support/CaseTable.h"
#include "tests/support/CtermScreen.h"
#include "tests/support/LoopedRenderer.h"

namespace {

using namespace std::chrono_literals;

// Gives every row the same 16 colours, so a test can then change one row, or one colour in all
// rows, and know that nothing else differs.
pc::Frame DefaultFrame() {
    pc::Frame frame;
    const pc::DacTable dac = pc::DefaultTextModeDac();
    for (auto& row : frame.rowColours)
        for (int c = 0; c < 16; ++c) row[c] = pc::ToRgb(dac[pc::Vga::DacIndexOfTextColour(c)]);
    frame.cursorVisible = false;
    return frame;
}

// A cell is two bytes, the character and then its attribute, with 80 cells to a row: row 1, column
// 2 is bytes 164 and 165. Row and column must lie on the screen, as they are not checked here.
void Put(pc::Frame& frame, int row, int column, std::uint8_t character, std::uint8_t attribute) {
    frame.text[(row * 80 + column) * 2] = character;
    frame.text[(row * 80 + column) * 2 + 1] = attribute;
}

// Each call has a decoder of its own, so no half-read sequence carries over from one case to the
// next.
std::vector<pc::KeyEvent> Keys(const std::string& bytes, terminal::InputModes modes) {
    terminal::KeyDecoder decoder(terminal::KeyDecoder::kEscapeWindow, modes);
    decoder.Feed(bytes, {});
    // Ten seconds after the bytes came, whatever the decoder still holds back as the possible
    // start of a longer sequence is settled. A NUL alone in doorway mode relies on this to come
    // out as a key.
    decoder.Expire(terminal::Instant{} + 10s);
    return decoder.TakeKeys();
}

}  // namespace

// Every glyph as its byte, one a cell: in doorway mode those of the control
// codes exactly, elsewhere as the nearest printable glyph; no control code
// reaches the terminal but the renderer's own moves.
TEST(BbsTerminal, EveryGlyphAsItsByte) {
    for (const bool doorway : {false, true}) {
        SCOPED_TRACE(doorway ? "doorway" : "no doorway");
        pc::Frame frame = DefaultFrame();
        // 64 glyphs a row fill four rows: byte 200 stands at row 3, column 8. Ink 15 on paper 1
        // keeps the two colours apart, so the glyphs have to be drawn.
        for (int c = 0; c < 256; ++c) Put(frame, c / 64, c % 64, std::uint8_t(c), 0x1F);
        LoopedRenderer renderer(terminal::MakeBbsRenderer(doorway));
        const std::string out = renderer.Render(frame);
        for (std::size_t at = 0; at < out.size(); ++at) {
            const auto byte = std::uint8_t(out[at]);
            // In doorway mode a NUL announces that the next byte is a glyph. That byte must be a
            // control code, as others need no prefix, and it is stepped over here so that the
            // check below does not take it for a stray one.
            if (byte == 0 && doorway) {
                ASSERT_LT(at + 1, out.size());
                EXPECT_TRUE(terminal::IsControlCode(std::uint8_t(out[++at]))) << at;
                continue;
            }
            EXPECT_TRUE(byte >= 0x20 || byte == 0x1B || byte == '\r' || byte == '\n') << int(byte) << " at " << at;
        }
        CtermScreen screen;
        // The screen must be in the renderer's mode before it is fed, or it would read the NUL
        // prefixes differently.
        screen.doorway = doorway;
        screen.Feed(out);
        for (int c = 1; c < 256; ++c) {
            const std::uint8_t drawn =
                !doorway && terminal::IsControlCode(std::uint8_t(c)) ? terminal::NearestPrintableGlyph(std::uint8_t(c))
                                                                     : std::uint8_t(c);
            // Byte 0xFF is expected as a no-break space, named here instead of taken from the code
            // page table.
            EXPECT_EQ(screen.Glyph(c / 64, c % 64), drawn == 0xFF ? U'\u00A0' : pc::Cp437CodePoint(drawn)) << c;
            EXPECT_FALSE(terminal::IsControlCode(terminal::NearestPrintableGlyph(std::uint8_t(c))));
        }
    }
}

// The colours are the DAC's through the palette, set by OSC 4 where they
// change; a background a row has of its own may be a bright entry (iCE).
TEST(BbsTerminal, ColoursThroughThePalette) {
    struct Case {
        const char* name;
        int changedColour;  // set to a colour of its own in every row, or -1
        int rasterRow;      // a row whose background 1 is white, or -1
    };
    const Case cases[] = {
        {"the default palette", -1, -1},
        {"one colour changed", 3, -1},
        {"a row with a colour of its own", -1, 10},
    };
    ForEachCase(cases, [](const Case& c) {
        pc::Frame first = DefaultFrame();
        // Each row one ink, on each of the eight papers in turn.
        for (int row = 0; row < 25; ++row)
            for (int bg = 0; bg < 8; ++bg)
                for (int k = 0; k < 10; ++k) Put(first, row, bg * 10 + k, std::uint8_t('A' + k), std::uint8_t(bg << 4 | row % 16));
        // The second frame differs from the first only in its number and in the colours the case
        // changes; its text is the same.
        pc::Frame frame = first;
        frame.number = 1;
        if (c.changedColour >= 0)
            for (auto& row : frame.rowColours) row[c.changedColour] = {10, 200, 30};
        if (c.rasterRow >= 0) frame.rowColours[c.rasterRow][1] = {255, 255, 255};
        LoopedRenderer renderer(terminal::MakeBbsRenderer(false));
        CtermScreen screen;
        screen.Feed(terminal::BbsModesOn(false));
        screen.Feed(renderer.Render(first));
        // Counted after the first frame, so that only the settings made for the second are
        // compared.
        const int settingsBefore = screen.paletteSettings;
        const std::string changes = renderer.Render(frame);
        screen.Feed(changes);
        // A colour changed in every row takes one palette setting. One changed in a single row
        // must take none, since the palette is shared by all rows and the other 24 would change
        // with it.
        EXPECT_EQ(screen.paletteSettings - settingsBefore, c.changedColour >= 0 ? 1 : 0);
        if (c.changedColour >= 0) {
            // The first and last match being the same means there is no second one. It would also
            // hold with no match at all, which the count above rules out.
            EXPECT_EQ(changes.find("\x1b]4;"), changes.rfind("\x1b]4;")) << "one OSC 4";
            EXPECT_EQ(changes.find(";rgb:", changes.find(";rgb:") + 1), std::string::npos) << "for one entry";
        }
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                // Column / 10 gives the paper and row % 16 the ink: row 18, column 34 has
                // attribute 0x32, ink 2 on paper 3.
                const std::uint8_t attribute = frame.text[(row * 80 + column) * 2 + 1];
                if (frame.text[(row * 80 + column) * 2] == 0) continue;
                const pc::Rgb ink = frame.rowColours[row][attribute & 0x0F], paper = frame.rowColours[row][attribute >> 4];
                // Where ink and paper are the same colour the glyph cannot be seen, so the
                // renderer may leave any foreground there.
                if (ink != paper) {
                    EXPECT_EQ(screen.Foreground(row, column), ink) << row << "," << column;
                }
                EXPECT_EQ(screen.Background(row, column), frame.rowColours[row][attribute >> 4])
                    << row << "," << column;
            }
    });
}

TEST(BbsTerminal, CtermIsKnownByItsAnswer) {
    struct Case {
        const char* answer;
        bool complete, cterm;
    };
    // The numbers after 109 may be missing and the answer is still CTerm's. A plain ?1;2c ends the
    // probe without CTerm, while =1;2c or no bytes at all leave it incomplete.
    const Case cases[] = {
        {"\x1b[=67;84;101;114;109;1;316c", true, true},
        {"\x1b[=67;84;101;114;109c", true, true},
        {"\x1b[?1;2c", true, false},
        {"\x1b[=1;2c", false, false},
        {"", false, false},
    };
    ForEachCase(cases, [](const Case& c) {
        terminal::ProbeReader reader(false, {});
        reader.Feed(c.answer, {});
        EXPECT_EQ(reader.Answers().complete, c.complete);
        EXPECT_EQ(reader.Answers().cterm, c.cterm);
    });
}

TEST(BbsTerminal, NamesAndSettings) {
    // Names match whatever their case, but only as a whole: ansi-256color and syncterm2 below
    // begin with accepted names and are still refused.
    for (const char* name : {"syncterm", "SyncTERM", "ansi-bbs", "pcansi", "cterm", "ansi", "ANSI"})
        EXPECT_TRUE(terminal::NamesBbsTerminal(name)) << name;
    for (const char* name : {"", "xterm", "ansi-256color", "linux", "vt100", "syncterm2"})
        EXPECT_FALSE(terminal::NamesBbsTerminal(name)) << name;
    // No setting at all means asking the terminal, while an unknown value throws instead of
    // falling back to that.
    EXPECT_EQ(terminal::ReadCharsetSetting(nullptr), terminal::CharsetSetting::Ask);
    EXPECT_EQ(terminal::ReadCharsetSetting("cp437"), terminal::CharsetSetting::Cp437);
    EXPECT_EQ(terminal::ReadCharsetSetting("CP437"), terminal::CharsetSetting::Cp437);
    EXPECT_EQ(terminal::ReadCharsetSetting("utf8"), terminal::CharsetSetting::Utf8);
    EXPECT_THROW(terminal::ReadCharsetSetting("cp850"), std::invalid_argument);
}

// A code page 437 byte is the key the same character typed in UTF-8 is.
TEST(BbsTerminal, TypedBytesAreCodePage437Characters) {
    const terminal::InputModes cp437{.utf8 = false, .cp437 = true};
    // Only the upper half is tried, because below 0x80 a character is the same single byte in
    // UTF-8.
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const std::string typed(1, char(byte));
        EXPECT_EQ(Keys(typed, cp437), Keys(std::string(pc::Cp437Utf8(std::uint8_t(byte))), {})) << byte;
    }
    // The comparison above would also pass if both sides gave no keys; this shows that a byte does
    // give one.
    EXPECT_EQ(Keys("\x82", cp437).size(), 1u) << "e acute";
}

TEST(BbsTerminal, ExtendedKeysAsAnsiBbsAndDoorwaySendThem) {
    const terminal::InputModes ansi{.utf8 = false, .cp437 = true};
    const terminal::InputModes doorway{.utf8 = false, .cp437 = true, .doorway = true};
    struct Case {
        const char* name;
        // A std::string, as a case may hold NULs: those are built with their length, since a plain
        // literal would end at the first. The F1 case splits its literal because "\x3ba" would be
        // read as one hex escape.
        std::string bytes;
        terminal::InputModes modes;
        std::vector<pc::KeyValue> keys;
    };
    // The same two bytes are read by mode: NUL and 0x48 are one key, Up, in doorway mode, but
    // Ctrl-@ and the letter H without it.
    const Case cases[] = {
        {"Up", "\x1b[A", ansi, {pc::key::Up}},
        {"Home", "\x1b[H", ansi, {pc::key::Home}},
        {"End as CSI K", "\x1b[K", ansi, {pc::key::End}},
        {"Insert as CSI @", "\x1b[@", ansi, {pc::key::Insert}},
        {"Delete as DEL", "\x7f", ansi, {pc::key::Delete}},
        {"Backspace", "\b", ansi, {pc::key::Backspace}},
        {"Enter", "\r", ansi, {pc::key::Enter}},
        {"doorway Up", std::string("\0\x48", 2), doorway, {pc::key::Up}},
        {"doorway F1 then a letter", std::string("\0\x3b" "a", 3), doorway, {pc::key::F1, pc::CharacterKey('a')}},
        {"doorway Delete", std::string("\0\x53", 2), doorway, {pc::key::Delete}},
        {"a NUL alone in doorway mode", std::string("\0", 1), doorway, {pc::key::CtrlAt}},
        {"a NUL without doorway mode", std::string("\0\x48", 2), ansi, {pc::key::CtrlAt, pc::CharacterKey('H')}},
    };
    ForEachCase(cases, [](const Case& c) {
        std::vector<pc::KeyValue> keys;
        // Only the key values are compared, not the rest of each event.
        for (const pc::KeyEvent& event : Keys(c.bytes, c.modes)) keys.push_back(event.key);
        EXPECT_EQ(keys, c.keys);
    });
}
