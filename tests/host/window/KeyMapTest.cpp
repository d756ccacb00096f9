/*
 * Checks how the window turns SDL keys and typed text into the key values of the PC. KeyDownEvent
 * answers for the keys that have a value whatever text they type, and its Taken tells whether that
 * settles the key; the rest is left to TextInputEvents, which reads UTF-8 as code page 437
 * characters. Both are held against values written out here, then KeyDownEvent against the
 * terminal's KeyDecoder and TextInputEvents against a shared table, so that the hosts agree.
 */
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/terminal/KeyDecoder.h"
#include "host/window/KeyMap.h"
#include "tests/support/CaseTable.h"
#include "tests/support/TypedTextCases.h"

using pc::KeyEvent;

namespace pc {
// gtest finds this through the namespace of the event, so it has to stand in pc: a failed
// comparison then prints, say, key 1C0D instead of raw bytes. For a break the format reads no
// argument, and the key passed after it is ignored.
void PrintTo(const KeyEvent& event, std::ostream* out) {
    char text[32];
    std::snprintf(text, sizeof text, event.isBreak ? "Ctrl-Break" : "key %04X", event.key);
    *out << text;
}
}  // namespace pc

namespace {

// Three ways to write an expected key: by its character, by the scan code of a key that has no
// character, or as the whole value, scan code above and character below, as 0x1C0D is scan code
// 0x1C and character 13 for Enter.
KeyEvent Code(std::uint8_t c) { return {pc::CharacterKey(c), false}; }
KeyEvent Ext(std::uint8_t scan) { return {pc::ExtendedKey(scan), false}; }
KeyEvent Key(pc::KeyValue key) { return {key, false}; }
const KeyEvent kBreak{0, true};

// The right Alt has a name of its own because it is not the left one: with Q it is left to type,
// while with Down it gives 160 as Alt does.
constexpr std::uint16_t kNone = KMOD_NONE, kShift = KMOD_LSHIFT, kCtrl = KMOD_LCTRL, kAlt = KMOD_LALT,
                        kAltGr = KMOD_RALT, kNumLock = KMOD_NUM;

struct KeyCase {
    const char* name;
    SDL_Keycode keycode;
    // SDL's modifier bits, Num Lock among them: keypad 8 has the same keycode either way, and that
    // bit decides between Up, 72, and leaving the key to its text.
    std::uint16_t modifiers;
    std::optional<KeyEvent> event;  // none: left to the text the key types
};

// The BIOS values of INT 16h for each key, as the PC gives them.
const KeyCase kKeyCases[] = {
    {"Up", SDLK_UP, kNone, Ext(72)},
    {"Shift-Up reads as Up", SDLK_UP, kShift, Ext(72)},
    {"Ctrl-Left", SDLK_LEFT, kCtrl, Ext(115)},
    {"Alt-Right", SDLK_RIGHT, kAlt, Ext(157)},
    {"Alt-Down with the right Alt", SDLK_DOWN, kAltGr, Ext(160)},
    {"Home", SDLK_HOME, kNone, Ext(71)},
    {"Ctrl-End", SDLK_END, kCtrl, Ext(117)},
    {"PgUp", SDLK_PAGEUP, kNone, Ext(73)},
    {"Ctrl-PgDn", SDLK_PAGEDOWN, kCtrl, Ext(118)},
    {"Insert", SDLK_INSERT, kNone, Ext(82)},
    {"Delete", SDLK_DELETE, kNone, Ext(83)},
    {"F1", SDLK_F1, kNone, Ext(59)},
    {"Shift-F1", SDLK_F1, kShift, Ext(84)},
    {"Ctrl-F1", SDLK_F1, kCtrl, Ext(94)},
    {"Alt-F1", SDLK_F1, kAlt, Ext(104)},
    {"Alt wins over Ctrl and Shift", SDLK_F1, kAlt | kCtrl | kShift, Ext(104)},
    {"F10", SDLK_F10, kNone, Ext(68)},
    {"F11", SDLK_F11, kNone, Ext(133)},
    {"Alt-F12", SDLK_F12, kAlt, Ext(140)},
    {"keypad 8 without Num Lock is Up", SDLK_KP_8, kNone, Ext(72)},
    {"keypad . without Num Lock is Delete", SDLK_KP_PERIOD, kNone, Ext(83)},
    {"keypad 8 with Num Lock types its digit", SDLK_KP_8, kNumLock, std::nullopt},
    {"Enter", SDLK_RETURN, kNone, Key(0x1C0D)},
    {"keypad Enter", SDLK_KP_ENTER, kNumLock, Key(0x1C0D)},
    {"Ctrl-Enter", SDLK_RETURN, kCtrl, Key(0x1C0A)},
    {"Escape", SDLK_ESCAPE, kNone, Key(0x011B)},
    {"Backspace", SDLK_BACKSPACE, kNone, Key(0x0E08)},
    {"Alt-Backspace", SDLK_BACKSPACE, kAlt, Ext(14)},
    {"Tab", SDLK_TAB, kNone, Key(0x0F09)},
    {"Shift-Tab", SDLK_TAB, kShift, Ext(15)},
    {"Alt-Q", SDLK_q, kAlt, Ext(16)},
    {"Alt-X", SDLK_x, kAlt, Ext(45)},
    {"Alt-Shift-A", SDLK_a, kAlt | kShift, Ext(30)},
    {"Alt-1", SDLK_1, kAlt, Ext(120)},
    {"Alt-0", SDLK_0, kAlt, Ext(129)},
    {"Alt--", SDLK_MINUS, kAlt, Ext(130)},
    {"Alt-=", SDLK_EQUALS, kAlt, Ext(131)},
    {"Ctrl-Alt-A is Alt-A", SDLK_a, kAlt | kCtrl, Ext(30)},
    {"the right Alt is AltGr: it types", SDLK_q, kAltGr, std::nullopt},
    {"Ctrl with the right Alt is AltGr too", SDLK_q, kCtrl | kAltGr, std::nullopt},
    {"Ctrl-C is Ctrl-Break", SDLK_c, kCtrl, kBreak},
    {"Ctrl-Break", SDLK_PAUSE, kCtrl, kBreak},
    {"Pause alone is nothing", SDLK_PAUSE, kNone, std::nullopt},
    {"Ctrl-A", SDLK_a, kCtrl, Code(1)},
    {"Ctrl-Z", SDLK_z, kCtrl, Code(26)},
    {"Ctrl-H is Backspace", SDLK_h, kCtrl, Key(0x0E08)},
    {"Ctrl-Space is Ctrl-@", SDLK_SPACE, kCtrl, Ext(3)},
    {"a letter types", SDLK_a, kNone, std::nullopt},
    {"a capital types", SDLK_a, kShift, std::nullopt},
    {"a space types", SDLK_SPACE, kNone, std::nullopt},
    {"a digit types", SDLK_5, kNone, std::nullopt},
};

// In this table a key is taken just when it has an event. Alt-Enter is taken without one, so it
// has a test of its own below.
TEST(WindowKeys, KeysGiveTheBiosValuesOfThePc) {
    ForEachCase(kKeyCases, [](const KeyCase& c) {
        const window::KeyDown down = window::KeyDownEvent(c.keycode, c.modifiers);
        EXPECT_EQ(down.event, c.event);
        EXPECT_EQ(down.Taken(), c.event.has_value()) << "a key taken here types no text as well";
        EXPECT_FALSE(down.toggleFullScreen);
    });
}

// Taken must hold although there is no event, or the same press could also be handled as text. The
// right Alt toggles too, though with a letter it types.
TEST(WindowKeys, AltEnterTogglesFullScreenAndGivesNoKey) {
    for (std::uint16_t alt : {kAlt, kAltGr}) {
        const window::KeyDown down = window::KeyDownEvent(SDLK_RETURN, alt);
        EXPECT_TRUE(down.toggleFullScreen);
        EXPECT_EQ(down.event, std::nullopt);
        EXPECT_TRUE(down.Taken());
    }
}

struct SameKeyCase {
    const char* name;
    SDL_Keycode keycode;
    std::uint16_t modifiers;
    // A std::string rather than a pointer, since Ctrl-Space and Ctrl-2 send a single zero byte,
    // which a pointer would turn into no bytes at all.
    std::string terminalBytes;  // what xterm sends for the same key
};

// The window and the terminal give the program the same value for a key.
const SameKeyCase kSameKeyCases[] = {
    {"Up", SDLK_UP, kNone, "\x1b[A"},
    {"Ctrl-Left", SDLK_LEFT, kCtrl, "\x1b[1;5D"},
    {"Shift-F5", SDLK_F5, kShift, "\x1b[15;2~"},
    {"Alt-F1", SDLK_F1, kAlt, "\x1b[1;3P"},
    {"Ctrl-F12", SDLK_F12, kCtrl, "\x1b[24;5~"},
    {"Delete", SDLK_DELETE, kNone, "\x1b[3~"},
    {"Enter", SDLK_RETURN, kNone, "\r"},
    {"Backspace", SDLK_BACKSPACE, kNone, "\x7f"},
    {"Tab", SDLK_TAB, kNone, "\t"},
    {"Shift-Tab", SDLK_TAB, kShift, "\x1b[Z"},
    {"Alt-X", SDLK_x, kAlt, "\x1bx"},
    {"Alt-=", SDLK_EQUALS, kAlt, "\x1b="},
    {"Ctrl-A", SDLK_a, kCtrl, "\x01"},
    {"Ctrl-C", SDLK_c, kCtrl, "\x03"},
    {"Ctrl-Enter", SDLK_RETURN, kCtrl, "\n"},
    {"Ctrl-Space", SDLK_SPACE, kCtrl, std::string(1, '\0')},
    {"Ctrl-2", SDLK_2, kCtrl, std::string(1, '\0')},
    {"Ctrl-H", SDLK_h, kCtrl, "\b"},
    {"Ctrl-I", SDLK_i, kCtrl, "\t"},
    {"Ctrl-J", SDLK_j, kCtrl, "\n"},
    {"Ctrl-M", SDLK_m, kCtrl, "\r"},
    {"Ctrl-Z", SDLK_z, kCtrl, "\x1a"},
    {"Ctrl-[", SDLK_LEFTBRACKET, kCtrl, "\x1b"},
    {"Ctrl-\\", SDLK_BACKSLASH, kCtrl, "\x1c"},
    {"Ctrl-]", SDLK_RIGHTBRACKET, kCtrl, "\x1d"},
};

TEST(WindowKeys, KeysGiveWhatTheTerminalGivesForThem) {
    ForEachCase(kSameKeyCases, [](const SameKeyCase& c) {
        terminal::KeyDecoder decoder(terminal::KeyDecoder::kEscapeWindow);
        decoder.Feed(c.terminalBytes, terminal::Instant{});
        // A lone escape byte, as Ctrl-[ sends, may be the start of a longer sequence, so it
        // becomes a key only once the escape window has passed. The times are handed in, so the
        // second costs no waiting.
        decoder.Expire(terminal::Instant{} + std::chrono::seconds(1));
        const std::vector<KeyEvent> fromTerminal = decoder.TakeKeys();
        // A sequence read in pieces would give several keys, such as Escape and then x for Alt-X.
        // The check also has to stop the case when there is none, since front needs an element.
        ASSERT_EQ(fromTerminal.size(), 1u);
        EXPECT_EQ(window::KeyDownEvent(c.keycode, c.modifiers).event, fromTerminal.front());
    });
}

struct TextCase {
    const char* name;
    std::string utf8;
    // In the order typed, and empty when nothing is kept. The smiling face gives none: its code is
    // 1, which as a key would be Ctrl-A.
    std::vector<KeyEvent> events;
};

const TextCase kTextCases[] = {
    {"ASCII", "a Z/", {Code('a'), Code(' '), Code('Z'), Code('/')}},
    {"Latin letters of code page 437", "\xc3\xa9\xc3\xbc\xc3\x85", {Code(0x82), Code(0x81), Code(0x8F)}},
    {"a pound sign and a half", "\xc2\xa3\xc2\xbd", {Code(0x9C), Code(0xAB)}},
    {"a box-drawing line", "\xe2\x94\x80", {Code(0xC4)}},
    {"a character the code page lacks is dropped", "a\xe2\x82\xac" "b", {Code('a'), Code('b')}},
    {"a glyph kept below 0x20 is no key", "\xe2\x98\xba", {}},
    {"a character beyond the basic plane", "\xf0\x9f\x98\x80" "c", {Code('c')}},
    {"a stray continuation byte is dropped", "\x80" "d", {Code('d')}},
};

// A character that gives no key must not disturb its neighbours: of the five bytes that begin with
// a and end with b, the three between are dropped and both letters arrive.
TEST(WindowKeys, TypedTextBecomesCodePage437Characters) {
    ForEachCase(kTextCases, [](const TextCase& c) { EXPECT_EQ(window::TextInputEvents(c.utf8), c.events); });
}

// Typed text gives the keys the terminal and the page give for the same bytes.
TEST(WindowKeys, TypedTextGivesWhatEveryHostGives) {
    ForEachCase(typed_text::kTypedTextCases, [](const typed_text::TypedTextCase& c) {
        std::vector<KeyEvent> expected;
        // The shared table holds at most one key for a text, while the window returns a list: no
        // key there means an empty list here.
        if (c.expected) expected.push_back(*c.expected);
        EXPECT_EQ(window::TextInputEvents(c.bytes), expected);
    });
}

}  // namespace
