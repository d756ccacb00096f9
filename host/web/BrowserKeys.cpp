#include "host/web/BrowserKeys.h"

#include <vector>

#include "host/text/CtrlKeys.h"
#include "host/text/TypedText.h"
#include "host/text/Utf8.h"
#include "pc/KeyboardLayout.h"

namespace web {

namespace {

using pc::EditingKey;

struct NamedEditingKey {
    std::string_view name;
    EditingKey key;
};

// F11 and F12 are not here: the program has no use for them, and the browser
// has (full screen, developer tools).
constexpr NamedEditingKey kEditingKeys[] = {
    {"ArrowUp", EditingKey::Up},     {"ArrowDown", EditingKey::Down},  {"ArrowLeft", EditingKey::Left},
    {"ArrowRight", EditingKey::Right}, {"Home", EditingKey::Home},     {"End", EditingKey::End},
    {"PageUp", EditingKey::PgUp},    {"PageDown", EditingKey::PgDn},   {"Insert", EditingKey::Insert},
    {"Delete", EditingKey::Delete},  {"F1", EditingKey::F1},           {"F2", EditingKey::F2},
    {"F3", EditingKey::F3},          {"F4", EditingKey::F4},           {"F5", EditingKey::F5},
    {"F6", EditingKey::F6},          {"F7", EditingKey::F7},           {"F8", EditingKey::F8},
    {"F9", EditingKey::F9},          {"F10", EditingKey::F10},
};

struct PlacedCharacter {
    std::string_view code;
    char character;
};

// The punctuation keys by their place, named after what they type on a US keyboard.
constexpr PlacedCharacter kPunctuationKeys[] = {
    {"Minus", '-'},     {"Equal", '='},     {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Semicolon", ';'}, {"Quote", '\''},    {"Backquote", '`'},   {"Backslash", '\\'},
    {"Comma", ','},     {"Period", '.'},    {"Slash", '/'},
};

pc::KeyEvent Key(pc::KeyValue key) { return {key, false}; }

std::optional<EditingKey> EditingKeyNamed(std::string_view name) {
    for (const NamedEditingKey& entry : kEditingKeys)
        if (entry.name == name) return entry.key;
    return std::nullopt;
}

// What the key at `code` types on a US keyboard, unshifted; 0 for other keys.
char UsCharacterAt(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return char(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
    for (const PlacedCharacter& entry : kPunctuationKeys)
        if (entry.code == code) return entry.character;
    return 0;
}

// The one character that a key's text spells, read as every host reads typed
// text: a name such as "Dead" spells several, and is no character.
std::optional<pc::KeyEvent> TypedCharacter(std::string_view spelled) {
    const std::vector<char32_t> points = text::DecodeUtf8(spelled);
    if (points.size() != 1) return std::nullopt;
    return text::TypedKey(points.front());
}

bool IsLatinLetter(std::string_view key) {
    return key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z'));
}

// The character a key stands for with Ctrl: on a layout without Latin
// letters, the one at the key's place.
char CtrlCharacterOf(const KeyDown& down) {
    return IsLatinLetter(down.key) ? down.key[0] : UsCharacterAt(down.code);
}

// C: the key that every host takes for Break with Ctrl (host/text/CtrlKeys.h).
bool IsC(const KeyDown& down) {
    const char character = CtrlCharacterOf(down);
    return character != 0 && text::CtrlKeyOf(character) == pc::BreakEvent;
}

// With Ctrl: C, and Break, which browsers name "Cancel" or "Pause".
bool IsBreak(const KeyDown& down) { return IsC(down) || down.key == "Cancel" || down.key == "Pause"; }

}  // namespace

std::optional<pc::KeyEvent> KeyDownEvent(const KeyDown& down) {
    if (down.meta) return std::nullopt;  // the system's and the browser's
    const bool ctrl = down.ctrl && !down.altGraph, alt = down.alt && !down.altGraph;

    if (auto key = EditingKeyNamed(down.key)) return Key(pc::EditingKeyValue(*key, {down.shift, ctrl, alt}));

    // With Ctrl, only Break is the program's; the rest (reload, tabs, zoom,
    // copy) stays the browser's, as the program reads no Ctrl combination.
    if (ctrl) {
        if (!alt && IsBreak(down)) return pc::BreakEvent;
        return std::nullopt;
    }
    if (down.key == "Backspace") return Key(alt ? pc::ExtendedKey(pc::scan::Backspace) : pc::key::Backspace);
    if (alt) {
        if (const std::uint8_t scan = pc::AltScanCodeOf(UsCharacterAt(down.code))) return Key(pc::ExtendedKey(scan));
        return std::nullopt;
    }
    if (down.key == "Enter") return Key(pc::key::Enter);
    if (down.key == "Escape") return Key(pc::key::Escape);
    if (down.key == "Tab") return Key(down.shift ? pc::ExtendedKey(pc::scan::ShiftTab) : pc::key::Tab);

    return TypedCharacter(down.key);
}

bool IsCtrlC(const KeyDown& down) {
    return down.ctrl && !down.alt && !down.meta && !down.altGraph && IsC(down);
}

}  // namespace web
