#pragma once

#include <optional>
#include <string_view>

#include "pc/KeyboardLine.h"

// What a browser's key events give the PC: a pure function of the keydown
// event's fields, on the PC keyboard's own tables, so that tests can walk it as
// a table without a browser.
namespace web {

struct KeyDown {
    std::string_view key;   // KeyboardEvent.key: what the key means, "a", "Enter", "ArrowUp", "é"
    std::string_view code;  // KeyboardEvent.code: where it sits, "KeyA", "Digit1", whatever the layout
    bool shift = false, ctrl = false, alt = false, meta = false;
    // getModifierState("AltGraph"): AltGr types a character, even when the
    // browser reports it as Ctrl and Alt held.
    bool altGraph = false;
};

// The key for the PC, or none when the key stays the browser's: the page takes
// (and keeps from the browser) only the keys this gives a value. Characters come
// from the typed key, mapped to code page 437; Alt combinations from where the
// key sits, as the PC's scan codes do; Ctrl-C is Ctrl-Break.
std::optional<pc::KeyEvent> KeyDownEvent(const KeyDown& down);

// Ctrl-C, which KeyDownEvent makes Ctrl-Break: the browsers' copy key, so
// often pressed by reflex that the page asks before it stops a run for it.
// Ctrl-Break's own keys are no reflex.
bool IsCtrlC(const KeyDown& down);

}  // namespace web
