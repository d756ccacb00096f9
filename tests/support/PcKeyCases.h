#pragma once

#include <string_view>

#include "pc/BiosKeys.h"
#include "pc/KeyboardLayout.h"
#include "pc/KeyboardLine.h"

// The keys that every host with key events gives the PC alike, whatever its
// events look like: each by the name of the key on a US keyboard ("Up", "F1",
// "a", "Enter"; a typed character as itself) with the modifiers held, and the
// BIOS key value it gives. A host's test turns each name into its own event
// and walks the table; what only one host does stays in its own test.
namespace pc_keys {

struct PcKeyCase {
    std::string_view key;
    pc::Modifiers held;
    pc::KeyEvent expected;
};

inline constexpr pc::Modifiers kNone{}, kShift{true, false, false}, kCtrl{false, true, false},
    kAlt{false, false, true}, kShiftAlt{true, false, true};

constexpr pc::KeyEvent Key(pc::KeyValue key) { return {key, false}; }
constexpr pc::KeyEvent Extended(std::uint8_t scan) { return {pc::ExtendedKey(scan), false}; }
constexpr pc::KeyEvent Typed(std::uint8_t character) { return {pc::CharacterKey(character), false}; }

inline constexpr PcKeyCase kSharedCases[] = {
    // The editing keys: Shift reads as the plain key, and Alt beats Ctrl.
    {"Up", kNone, Key(pc::key::Up)},
    {"Up", kShift, Key(pc::key::Up)},
    {"Up", kCtrl, Extended(141)},
    {"Up", kAlt, Extended(152)},
    {"Down", kNone, Key(pc::key::Down)},
    {"Left", kCtrl, Extended(115)},
    {"Right", kAlt, Extended(157)},
    {"Home", kNone, Key(pc::key::Home)},
    {"End", kCtrl, Extended(117)},
    {"PgUp", kNone, Key(pc::key::PgUp)},
    {"PgDn", kAlt, Extended(161)},
    {"Insert", kNone, Key(pc::key::Insert)},
    {"Delete", kCtrl, Extended(147)},
    // Function keys have a code for each modifier.
    {"F1", kNone, Key(pc::key::F1)},
    {"F1", kShift, Extended(84)},
    {"F1", kCtrl, Extended(94)},
    {"F1", kAlt, Extended(104)},
    {"F10", kNone, Extended(68)},
    // Alt with a character key: the scan code of the key, Shift or not.
    {"a", kAlt, Extended(30)},
    {"q", kAlt, Extended(16)},
    {"m", kShiftAlt, Extended(50)},
    {"1", kAlt, Extended(120)},
    {"0", kAlt, Extended(129)},
    {"-", kAlt, Key(pc::key::AltMinus)},
    {"=", kAlt, Key(pc::key::AltEquals)},
    {";", kAlt, Extended(39)},
    {"/", kAlt, Extended(53)},
    // The keys with a control code of their own.
    {"Enter", kNone, Key(pc::key::Enter)},
    {"Escape", kNone, Key(pc::key::Escape)},
    {"Backspace", kNone, Key(pc::key::Backspace)},
    {"Backspace", kAlt, Extended(pc::scan::Backspace)},
    {"Tab", kNone, Key(pc::key::Tab)},
    {"Tab", kShift, Extended(pc::scan::ShiftTab)},
    // Typed characters, in code page 437.
    {"a", kNone, Typed('a')},
    {"A", kShift, Typed('A')},
    {" ", kNone, Typed(' ')},
    {"~", kShift, Typed('~')},
    {"\xC3\xA9", kNone, Typed(0x82)},  // é
    {"\xC2\xA3", kShift, Typed(0x9C)},  // £
    {"\xC3\x9F", kNone, Typed(0xE1)},  // ß
    // Ctrl-C is Ctrl-Break.
    {"c", kCtrl, pc::BreakEvent},
};

}  // namespace pc_keys
