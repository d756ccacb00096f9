#pragma once

#include <cstdint>

#include "pc/BiosKeys.h"

// The PC keyboard as every host with key events meets it: which BIOS key value
// a key gives with the modifiers held. (Which character a typed one is: code
// page 437, pc/Cp437.h.)
namespace pc {

// The keys that reach the program as a 0 followed by a scan code.
enum class EditingKey : std::uint8_t {
    Up, Down, Left, Right, Home, End, PgUp, PgDn, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

struct Modifiers {
    bool shift = false, ctrl = false, alt = false;
};

// Alt wins over Ctrl, Ctrl over Shift, as on the PC.
KeyValue EditingKeyValue(EditingKey key, Modifiers modifiers);

// Alt with a character key, by the key's unshifted character; 0 when the PC
// has no Alt code for it.
std::uint8_t AltScanCodeOf(char character);

}  // namespace pc
