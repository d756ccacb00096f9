#include "host/terminal/KeyReports.h"

#include <cstdint>
#include <string_view>

#include "host/terminal/KeyTables.h"
#include "host/text/CtrlKeys.h"
#include "host/text/TypedText.h"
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

ReportedKey Key(pc::KeyValue key) { return {pc::KeyEvent{key}, false}; }
ReportedKey Event(pc::KeyEvent event) { return {event, false}; }

// A key with an ASCII character: what its bytes give, the old way.
ReportedKey CharacterKeyReport(char key, pc::Modifiers held) {
    if (held.alt) {
        const std::uint8_t scan = pc::AltScanCodeOf(key);
        return scan ? Key(pc::ExtendedKey(scan)) : ReportedKey{};
    }
    // Ctrl with a key the terminal would send as a control code; with any
    // other key, Ctrl changes nothing.
    if (held.ctrl) {
        const std::optional<std::uint8_t> code = text::ControlCodeOf(key);
        if (code == 0x1A) return {std::nullopt, true};
        return Event(code ? text::KeyOfControlCode(*code) : KeyOfByte(std::uint8_t(key)));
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
        if (auto key = text::TypedKey(char32_t(code))) return Event(*key);
    }
    return {};
}

}  // namespace terminal
