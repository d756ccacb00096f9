#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/KeyboardLine.h"

// What the window's key events give the PC. A pure function of SDL's key code
// and modifier state (the values of SDL_Keycode and SDL_Keymod, no SDL call),
// on the PC keyboard's own tables, so that tests can walk it as a table.
namespace window {

struct KeyDown {
    std::optional<pc::KeyEvent> event;  // for the PC's keyboard
    bool toggleFullScreen = false;      // Alt+Enter, as DOS emulators have it

    // The keystroke is dealt with: any text SDL makes of it too is not typed again.
    bool Taken() const { return event.has_value() || toggleFullScreen; }
};

// A key pressed. Characters are left to the text the key types (TextInput),
// except with Ctrl or the left Alt, which the PC turns into codes of their own.
// The right Alt is left alone: on many layouts it is AltGr, which types.
KeyDown KeyDownEvent(std::int32_t keycode, std::uint16_t modifiers);

// Text typed, in UTF-8: the code page 437 characters the PC can take, in
// order, read as every host reads typed text (host/text/TypedText.h).
std::vector<pc::KeyEvent> TextInputEvents(std::string_view utf8);

}  // namespace window
