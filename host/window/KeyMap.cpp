#include "host/window/KeyMap.h"

#include <SDL_keycode.h>

#include "pc/KeyboardLayout.h"

namespace window {

namespace {

using pc::EditingKey;

struct EditingEntry {
    SDL_Keycode keycode;
    EditingKey key;
};

constexpr EditingEntry kEditingKeys[] = {
    {SDLK_UP, EditingKey::Up},         {SDLK_DOWN, EditingKey::Down},
    {SDLK_LEFT, EditingKey::Left},     {SDLK_RIGHT, EditingKey::Right},
    {SDLK_HOME, EditingKey::Home},     {SDLK_END, EditingKey::End},
    {SDLK_PAGEUP, EditingKey::PgUp},   {SDLK_PAGEDOWN, EditingKey::PgDn},
    {SDLK_INSERT, EditingKey::Insert}, {SDLK_DELETE, EditingKey::Delete},
    {SDLK_F1, EditingKey::F1},         {SDLK_F2, EditingKey::F2},
    {SDLK_F3, EditingKey::F3},         {SDLK_F4, EditingKey::F4},
    {SDLK_F5, EditingKey::F5},         {SDLK_F6, EditingKey::F6},
    {SDLK_F7, EditingKey::F7},         {SDLK_F8, EditingKey::F8},
    {SDLK_F9, EditingKey::F9},         {SDLK_F10, EditingKey::F10},
    {SDLK_F11, EditingKey::F11},       {SDLK_F12, EditingKey::F12},
};

// The keypad's second meaning, with Num Lock off; with it on they type digits.
constexpr EditingEntry kKeypadKeys[] = {
    {SDLK_KP_8, EditingKey::Up},     {SDLK_KP_2, EditingKey::Down},
    {SDLK_KP_4, EditingKey::Left},   {SDLK_KP_6, EditingKey::Right},
    {SDLK_KP_7, EditingKey::Home},   {SDLK_KP_1, EditingKey::End},
    {SDLK_KP_9, EditingKey::PgUp},   {SDLK_KP_3, EditingKey::PgDn},
    {SDLK_KP_0, EditingKey::Insert}, {SDLK_KP_PERIOD, EditingKey::Delete},
};

template <std::size_t N>
std::optional<EditingKey> Find(const EditingEntry (&table)[N], SDL_Keycode keycode) {
    for (const EditingEntry& entry : table)
        if (entry.keycode == keycode) return entry.key;
    return std::nullopt;
}

// The control code that Ctrl with a character key types, as a terminal sends it.
std::optional<std::uint8_t> ControlCode(SDL_Keycode keycode) {
    if (keycode >= 'a' && keycode <= 'z') return std::uint8_t(keycode & 0x1F);
    switch (keycode) {
        case ' ':
        case '2': return 0x00;
        case '[': return 0x1B;
        case '\\': return 0x1C;
        case ']': return 0x1D;
        default: return std::nullopt;
    }
}

KeyDown Key(pc::KeyValue key) { return {pc::KeyEvent{key, false}}; }
KeyDown Event(pc::KeyEvent event) { return {event}; }

}  // namespace

KeyDown KeyDownEvent(std::int32_t keycode, std::uint16_t modifiers) {
    const pc::Modifiers held{(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0,
                             (modifiers & KMOD_ALT) != 0};
    const bool leftAlt = (modifiers & KMOD_LALT) != 0;

    if (auto key = Find(kEditingKeys, keycode)) return Key(pc::EditingKeyValue(*key, held));
    if ((modifiers & KMOD_NUM) == 0)
        if (auto key = Find(kKeypadKeys, keycode)) return Key(pc::EditingKeyValue(*key, held));

    switch (keycode) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (held.alt) return {std::nullopt, true};
            return held.ctrl ? Event(pc::KeyOfTypedByte(0x0A)) : Key(pc::key::Enter);
        case SDLK_ESCAPE: return Key(pc::key::Escape);
        case SDLK_BACKSPACE: return Key(held.alt ? pc::ExtendedKey(pc::scan::Backspace) : pc::key::Backspace);
        case SDLK_TAB: return Key(held.shift ? pc::ExtendedKey(pc::scan::ShiftTab) : pc::key::Tab);
        case SDLK_PAUSE:
            if (held.ctrl) return Event(pc::BreakEvent);  // Ctrl-Break
            return {};
        default: break;
    }

    if (keycode <= 0 || keycode >= 0x7F) return {};
    if (leftAlt) {
        if (std::uint8_t scan = pc::AltScanCodeOf(char(keycode))) return Key(pc::ExtendedKey(scan));
        return {};
    }
    if (held.ctrl && !held.alt)
        if (auto code = ControlCode(keycode)) return Event(pc::KeyOfTypedByte(*code));
    return {};
}

std::vector<pc::KeyEvent> TextInputEvents(std::string_view utf8) {
    std::vector<pc::KeyEvent> events;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        if (lead >= 0x80 && lead < 0xC0) {  // a stray continuation byte
            ++at;
            continue;
        }
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length && at + i < utf8.size(); ++i)
            point = point << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        at += length;
        if (auto character = pc::TypedCp437(point)) events.push_back({pc::CharacterKey(*character), false});
    }
    return events;
}

}  // namespace window
