/*
 * Turns SDL key presses into PC key events by trying one rule after another: the editing keys, the
 * keypad, a few named keys, then characters held with the left Alt or Ctrl. The first rule that
 * fits decides. A key that none takes comes back empty, so that Taken() is false and the character
 * can arrive as typed text through TextInputEvents.
 */
#include "host/window/KeyMap.h"

#include <SDL_keycode.h>

#include "host/text/CtrlKeys.h"
#include "host/text/TypedText.h"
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

// Compares the entries in turn; nullopt tells KeyDownEvent to try its next rule.
template <std::size_t N>
std::optional<EditingKey> Find(const EditingEntry (&table)[N], SDL_Keycode keycode) {
    for (const EditingEntry& entry : table)
        if (entry.keycode == keycode) return entry.key;
    return std::nullopt;
}

KeyDown Key(pc::KeyValue key) { return {pc::KeyEvent{key, false}}; }
// For events that come ready made, such as pc::BreakEvent, which Key could not build from a key
// value alone.
KeyDown Event(pc::KeyEvent event) { return {event}; }

// Ctrl with a character key gives what it gives in a terminal
// (host/text/CtrlKeys.h); where Ctrl changes nothing, the key is left to the
// text it types.
KeyDown CtrlKey(SDL_Keycode keycode) {
    // The cast loses nothing, as KeyDownEvent lets only codes 1 to 0x7E come this far.
    if (auto key = text::CtrlKeyOf(char(keycode))) return Event(*key);
    return {};
}

}  // namespace

KeyDown KeyDownEvent(std::int32_t keycode, std::uint16_t modifiers) {
    // Either Alt sets held.alt, while leftAlt below is kept apart for the characters, where the
    // right one may be AltGr.
    const pc::Modifiers held{(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0,
                             (modifiers & KMOD_ALT) != 0};
    const bool leftAlt = (modifiers & KMOD_LALT) != 0;

    if (auto key = Find(kEditingKeys, keycode)) return Key(pc::EditingKeyValue(*key, held));
    // With Num Lock on, a keypad digit matches no later rule either: its SDL code lies far above
    // 0x7F, so it returns empty and types its digit.
    if ((modifiers & KMOD_NUM) == 0)
        if (auto key = Find(kKeypadKeys, keycode)) return Key(pc::EditingKeyValue(*key, held));

    switch (keycode) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Alt is looked at before Ctrl, so Ctrl+Alt+Enter switches full screen too. No event
            // goes to the PC, yet Taken() is true.
            if (held.alt) return {std::nullopt, true};
            return Key(held.ctrl ? pc::key::CtrlEnter : pc::key::Enter);
        case SDLK_ESCAPE: return Key(pc::key::Escape);
        case SDLK_BACKSPACE: return Key(held.alt ? pc::ExtendedKey(pc::scan::Backspace) : pc::key::Backspace);
        case SDLK_TAB: return Key(held.shift ? pc::ExtendedKey(pc::scan::ShiftTab) : pc::key::Tab);
        case SDLK_PAUSE:
            if (held.ctrl) return Event(pc::BreakEvent);  // Ctrl-Break
            return {};
        default: break;
    }

    // What is left must be an ASCII character key. A letter such as 0xE9 on a national layout
    // stops here and is left to its text.
    if (keycode <= 0 || keycode >= 0x7F) return {};
    if (leftAlt) {
        if (std::uint8_t scan = pc::AltScanCodeOf(char(keycode))) return Key(pc::ExtendedKey(scan));
        return {};
    }
    // The left Alt has returned above, so an Alt still held is the right one: Ctrl with AltGr is
    // left to the text.
    if (held.ctrl && !held.alt) return CtrlKey(keycode);
    return {};
}

std::vector<pc::KeyEvent> TextInputEvents(std::string_view utf8) { return text::TypedTextKeys(utf8); }

}  // namespace window
