#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/web/BrowserKeys.h"
#include "tests/support/CaseTable.h"
#include "tests/support/PcKeyCases.h"
#include "tests/support/TypedTextCases.h"

namespace {

using pc_keys::Extended;
using pc_keys::Key;
using pc_keys::Typed;
using web::KeyDown;
using web::KeyDownEvent;

struct NamedKey {
    std::string_view name, key, code;
};

// The shared table's key names as a browser names them, KeyboardEvent.key and .code.
constexpr NamedKey kBrowserNames[] = {
    {"Up", "ArrowUp", "ArrowUp"}, {"Down", "ArrowDown", "ArrowDown"}, {"Left", "ArrowLeft", "ArrowLeft"},
    {"Right", "ArrowRight", "ArrowRight"}, {"Home", "Home", "Home"}, {"End", "End", "End"},
    {"PgUp", "PageUp", "PageUp"}, {"PgDn", "PageDown", "PageDown"}, {"Insert", "Insert", "Insert"},
    {"Delete", "Delete", "Delete"}, {"F1", "F1", "F1"}, {"F10", "F10", "F10"},
    {"Enter", "Enter", "Enter"}, {"Escape", "Escape", "Escape"}, {"Backspace", "Backspace", "Backspace"},
    {"Tab", "Tab", "Tab"}, {"-", "-", "Minus"}, {"=", "=", "Equal"}, {";", ";", "Semicolon"},
    {"/", "/", "Slash"}, {"~", "~", "Backquote"}, {" ", " ", "Space"},
};

// Where a character sits on a US keyboard: KeyA for a or A, Digit1 for 1; none
// for one it does not have.
std::string UsCode(std::string_view character) {
    if (character.size() != 1) return "";
    const char c = character[0];
    if (c >= 'a' && c <= 'z') return std::string("Key") + char(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return std::string("Key") + c;
    if (c >= '0' && c <= '9') return std::string("Digit") + c;
    return "";
}

KeyDown BrowserKeyDown(const pc_keys::PcKeyCase& shared, std::string& code) {
    KeyDown down{shared.key, "", shared.held.shift, shared.held.ctrl, shared.held.alt};
    code = UsCode(shared.key);
    for (const NamedKey& named : kBrowserNames)
        if (named.name == shared.key) {
            down.key = named.key;
            code = named.code;
        }
    down.code = code;
    return down;
}

}  // namespace

TEST(BrowserKeys, GiveWhatEveryHostGivesForTheSameKeys) {
    ForEachCase(pc_keys::kSharedCases, [](const pc_keys::PcKeyCase& shared) {
        std::string code;
        const KeyDown down = BrowserKeyDown(shared, code);
        EXPECT_EQ(KeyDownEvent(down), std::optional(shared.expected)) << down.key << " at " << down.code;
    });
}

TEST(BrowserKeys, WhatOnlyABrowserSends) {
    struct Case {
        const char* name;
        KeyDown down;
        std::optional<pc::KeyEvent> expected;
    };
    const Case cases[] = {
        // Alt combinations go by where the key sits: Alt and the key right of Tab
        // is Alt-Q, though a French layout calls it a.
        {"AZERTY Alt-A", {"a", "KeyQ", false, false, true}, Extended(16)},
        {"Alt on a Mac, which types a character", {"\xC3\xA5", "KeyA", false, false, true}, Extended(30)},
        {"Alt with a key that has no Alt code", {"1", "Numpad1", false, false, true}, std::nullopt},
        {"Alt-Enter", {"Enter", "Enter", false, false, true}, std::nullopt},
        // AltGr types, whether the browser says Ctrl and Alt or nothing.
        {"AltGr reported as Ctrl-Alt", {"@", "KeyQ", false, true, true, false, true}, Typed('@')},
        {"AltGr alone", {"\xC2\xBD", "KeyC", false, false, false, false, true}, Typed(0xAB)},  // ½
        // Ctrl-Break in its browser names, and Ctrl-C where the layout has no Latin C.
        {"Ctrl-Break", {"Cancel", "Pause", false, true}, pc::BreakEvent},
        {"Ctrl-Pause", {"Pause", "Pause", false, true}, pc::BreakEvent},
        {"Ctrl-Shift-C", {"C", "KeyC", true, true}, pc::BreakEvent},
        {"Ctrl-C, Russian layout", {"\xD1\x81", "KeyC", false, true}, pc::BreakEvent},
        {"Ctrl-C, Dvorak (j sits where C is)", {"j", "KeyC", false, true}, std::nullopt},
        // The browser keeps what the program has no use for.
        {"Ctrl-R", {"r", "KeyR", false, true}, std::nullopt},
        {"Ctrl-Enter", {"Enter", "Enter", false, true}, std::nullopt},
        {"Ctrl-Alt-C", {"c", "KeyC", false, true, true}, std::nullopt},
        {"Meta-V", {"v", "KeyV", false, false, false, true}, std::nullopt},
        {"Meta-Up", {"ArrowUp", "ArrowUp", false, false, false, true}, std::nullopt},
        {"F11", {"F11", "F11"}, std::nullopt},
        {"F12", {"F12", "F12"}, std::nullopt},
        {"Pause alone", {"Pause", "Pause"}, std::nullopt},
        {"a modifier alone", {"Shift", "ShiftLeft", true}, std::nullopt},
        {"a dead key", {"Dead", "BracketLeft"}, std::nullopt},
        {"an input method composing", {"Process", "KeyA"}, std::nullopt},
        {"not in code page 437", {"\xE2\x82\xAC", "KeyE", false, false, false, false, true}, std::nullopt},  // €
        {"four bytes of UTF-8", {"\xF0\x9F\x98\x80", ""}, std::nullopt},
        {"a broken UTF-8 sequence keeps what follows it", {"\xC3(", ""}, Typed('(')},
        // The keypad: with Num Lock off it names the editing keys, with it on it types.
        {"keypad 8, Num Lock off", {"ArrowUp", "Numpad8"}, Key(pc::key::Up)},
        {"keypad 7, Num Lock on", {"7", "Numpad7"}, Typed('7')},
        {"keypad Enter", {"Enter", "NumpadEnter"}, Key(pc::key::Enter)},
    };
    ForEachCase(cases, [](const Case& c) { EXPECT_EQ(KeyDownEvent(c.down), c.expected); });
}

// Ctrl-C, which the page asks about before it gives it, is a Break the
// program would take; Ctrl-Break's keys and the Ctrl-C that is not one are not.
TEST(BrowserKeys, CtrlCIsTheBreakThatIsTheCopyKey) {
    struct Case {
        const char* name;
        KeyDown down;
        bool ctrlC;
    };
    const Case cases[] = {
        {"Ctrl-C", {"c", "KeyC", false, true}, true},
        {"Ctrl-Shift-C", {"C", "KeyC", true, true}, true},
        {"Ctrl-C, Russian layout", {"\xD1\x81", "KeyC", false, true}, true},
        {"Ctrl-C, Dvorak (j sits where C is)", {"j", "KeyC", false, true}, false},
        {"Ctrl-C where Dvorak has it", {"c", "KeyI", false, true}, true},
        {"Ctrl-Break", {"Cancel", "Pause", false, true}, false},
        {"Ctrl-Pause", {"Pause", "Pause", false, true}, false},
        {"C alone", {"c", "KeyC"}, false},
        {"Ctrl-Alt-C", {"c", "KeyC", false, true, true}, false},
        {"Ctrl-Meta-C", {"c", "KeyC", false, true, false, true}, false},
        {"AltGr-C reported as Ctrl-Alt", {"c", "KeyC", false, true, true, false, true}, false},
        {"Ctrl-V", {"v", "KeyV", false, true}, false},
    };
    ForEachCase(cases, [](const Case& c) {
        EXPECT_EQ(web::IsCtrlC(c.down), c.ctrlC);
        if (c.ctrlC) {
            EXPECT_EQ(KeyDownEvent(c.down), pc::BreakEvent) << "the program would not stop for it";
        }
    });
}

// A key's text gives the key the terminal and the window give for the same bytes.
TEST(BrowserKeys, TypedTextGivesWhatEveryHostGives) {
    ForEachCase(typed_text::kTypedTextCases, [](const typed_text::TypedTextCase& c) {
        EXPECT_EQ(KeyDownEvent({c.bytes, ""}), c.expected);
    });
}
