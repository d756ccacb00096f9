/*
 * Turns Ctrl with a character into a PC key in two steps: the character gives a control code, by
 * arithmetic for letters and from a table for the rest, and the code alone picks the key.
 * Characters that share a code therefore give the same key: '3' and '[' both become 0x1B, so
 * Escape. A character without a code ends the lookup with no key.
 */
#include "host/text/CtrlKeys.h"

#include "pc/BiosKeys.h"

namespace text {

namespace {

struct ControlEntry {
    char key;
    std::uint8_t code;
};

// Beyond the letters, as terminals send them (and the progressive keyboard
// protocol lists them): the digits stand for the punctuation that shares
// their code.
constexpr ControlEntry kControlCodes[] = {
    {' ', 0x00}, {'2', 0x00}, {'@', 0x00}, {'3', 0x1B}, {'[', 0x1B}, {'4', 0x1C}, {'\\', 0x1C},
    {'5', 0x1D}, {']', 0x1D}, {'6', 0x1E}, {'^', 0x1E}, {'~', 0x1E}, {'7', 0x1F}, {'/', 0x1F},
    {'_', 0x1F}, {'8', 0x7F}, {'?', 0x7F},
};

}  // namespace

std::optional<std::uint8_t> ControlCodeOf(char key) {
    // 'c' gives 99 - 97 + 1 = 3, the code that KeyOfControlCode turns into Break.
    if (key >= 'a' && key <= 'z') return std::uint8_t(key - 'a' + 1);
    if (key >= 'A' && key <= 'Z') return std::uint8_t(key - 'A' + 1);
    for (const ControlEntry& entry : kControlCodes)
        if (entry.key == key) return entry.code;
    return std::nullopt;
}

pc::KeyEvent KeyOfControlCode(std::uint8_t code) {
    switch (code) {
        case 0x00: return {pc::key::CtrlAt};
        case 0x03: return pc::BreakEvent;
        case 0x08:
        case 0x7F: return {pc::key::Backspace};
        case 0x09: return {pc::key::Tab};
        case 0x0A: return {pc::key::CtrlEnter};
        case 0x0D: return {pc::key::Enter};
        case 0x1B: return {pc::key::Escape};
        default: return {pc::CharacterKey(code)};
    }
}

std::optional<pc::KeyEvent> CtrlKeyOf(char key) {
    if (auto code = ControlCodeOf(key)) return KeyOfControlCode(*code);
    return std::nullopt;
}

}  // namespace text
