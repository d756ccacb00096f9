#pragma once

#include <cstdint>
#include <optional>

#include "pc/BiosKeys.h"
#include "pc/KeyboardLine.h"

// The PC keyboard as every host with key events meets it: which BIOS key value
// a key gives with the modifiers held, and which character a typed one is.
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

// The code page 437 character that a typed Unicode character becomes, if the
// program can take it as a key: none for characters the code page lacks or
// keeps below 0x20 (their glyphs would read as control keys) or at 0x7F.
std::optional<std::uint8_t> TypedCp437(char32_t point);

// What an ASCII byte typed at a keyboard gives the PC. The control codes are
// Ctrl with a key: Ctrl-C is Ctrl-Break, Ctrl-H Backspace, Ctrl-I Tab, Ctrl-M
// Enter, Ctrl-J Ctrl-Enter, Ctrl-@ the BIOS's 0 with scan code 3; 0x7F, the
// Backspace of terminals, is Backspace too.
KeyEvent KeyOfTypedByte(std::uint8_t byte);

}  // namespace pc
