#include "host/terminal/KeyReports.h"

#include <cstdint>
#include <string_view>

#include "host/common/TypedText.h"
#include "host/terminal/KeyTables.h"
#include "pc/KeyboardLayout.h"

namespace terminal {

namespace {

using pc::EditingKey;

constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kSuper = 8, kHyper = 16, kMeta = 32, kCapsLock = 64,
              kNumLock = 128;

// The keypad, with the protocol's numbers for it: its characters from KP_0
// on, and with Num Lock off its editing keys from KP_LEFT on.
constexpr int kKeypadFirstCharacter = 57399;
constexpr std::string_view kKeypadCharacters = "0123456789./*-+\r=,";
constexpr int kKeypadFirstEditingKey = 57417;
constexpr EditingKey kKeypadEditingKeys[] = {
    EditingKey::Left, EditingKey::Right, EditingKey::Up,   EditingKey::Down,   EditingKey::PgUp,
    EditingKey::PgDn, EditingKey::Home,  EditingKey::End,  EditingKey::Insert, EditingKey::Delete,
};

// Ctrl with a character key: the control codes terminals have always sent,
// as the protocol lists them; a key not listed keeps its character.
std::uint8_t ControlCodeOf(char key) {
    if (key >= 'a' && key <= 'z') return std::uint8_t(key - 'a' + 1);
    switch (key) {
        case ' ':
        case '2':
        case '@': return 0;
        case '3':
        case '[': return 27;
        case '4':
        case '\\': return 28;
        case '5':
        case ']': return 29;
        case '6':
        case '^':
        case '~': return 30;
        case '7':
        case '/':
        case '_': return 31;
        case '8':
        case '?': return 127;
        default: return std::uint8_t(key);
    }
}

ReportedKey Key(pc::KeyValue key) { return {pc::KeyEvent{key}, false}; }
ReportedKey Event(pc::KeyEvent event) { return {event, false}; }

// A key with an ASCII character: what its bytes give, the old way.
ReportedKey CharacterKeyReport(char key, pc::Modifiers held) {
    if (held.alt) {
        const std::uint8_t scan = pc::AltScanCodeOf(key);
        return scan ? Key(pc::ExtendedKey(scan)) : ReportedKey{};
    }
    if (held.ctrl) {
        const std::uint8_t code = ControlCodeOf(key >= 'A' && key <= 'Z' ? char(key - 'A' + 'a') : key);
        if (code == 0x1A) return {std::nullopt, true};
        return Event(KeyOfByte(code));
    }
    if (held.shift && key >= 'a' && key <= 'z') key = char(key - 'a' + 'A');
    return Event(KeyOfByte(std::uint8_t(key)));
}

}  // namespace

ReportedKey KeyOfReport(int code, int modifiers) {
    const int bits = (modifiers > 1 ? modifiers - 1 : 0) & ~(kCapsLock | kNumLock);
    if (bits & (kSuper | kHyper | kMeta)) return {};  // no such key on the PC
    const pc::Modifiers held{(bits & kShift) != 0, (bits & kCtrl) != 0, (bits & kAlt) != 0};

    if (code >= kKeypadFirstCharacter && code < kKeypadFirstCharacter + int(kKeypadCharacters.size()))
        code = kKeypadCharacters[std::size_t(code - kKeypadFirstCharacter)];
    const int editingIndex = code - kKeypadFirstEditingKey;
    if (editingIndex >= 0 && editingIndex < int(std::size(kKeypadEditingKeys)))
        return Key(pc::EditingKeyValue(kKeypadEditingKeys[editingIndex], held));

    switch (code) {
        case 27: return Key(pc::key::Escape);
        case 13: return Key(held.alt ? pc::ExtendedKey(pc::scan::Enter) : pc::key::Enter);
        // Alt with Tab was ESC Tab, the Linux console's Shift-Tab.
        case 9: return Key(held.alt || held.shift ? pc::ExtendedKey(pc::scan::ShiftTab) : pc::key::Tab);
        case 127: return Key(held.alt ? pc::ExtendedKey(pc::scan::Backspace) : pc::key::Backspace);
        default: break;
    }
    if (code >= 0x20 && code < 0x7F) return CharacterKeyReport(char(code), held);
    // A character beyond ASCII: the character, as the old way gives it with
    // Alt; with Ctrl it has no code.
    if (code >= 0xA0 && code < 0xE000 && !held.ctrl) {
        if (auto key = common::TypedKey(char32_t(code))) return Event(*key);
    }
    return {};
}

}  // namespace terminal
