#pragma once

#include <cstdint>
#include <optional>

#include "pc/KeyboardLine.h"

// Ctrl with a character key, the same on every host. A terminal sends it as
// the control code terminals have always sent, and cannot tell Ctrl-[ from
// Escape or Ctrl-H from Backspace; the hosts that can tell give what the
// terminal gives, so that the program meets the same key wherever it runs.
namespace text {

// The control code of Ctrl with an ASCII character key (a letter in either
// case): none where terminals send the character as it is.
std::optional<std::uint8_t> ControlCodeOf(char key);

// What a control code (below 0x20, or 0x7F) gives the PC. Ctrl-C is
// Ctrl-Break; where the code is also a key of its own it is that key: 0x08 and
// 0x7F Backspace, 0x09 Tab, 0x0D Enter, 0x1B Escape, 0x0A Ctrl-Enter, 0x00
// Ctrl-2 (Ctrl-@).
pc::KeyEvent KeyOfControlCode(std::uint8_t code);

// Ctrl with a character key: the key of its control code, or none where Ctrl
// changes nothing and the key types its character.
std::optional<pc::KeyEvent> CtrlKeyOf(char key);

}  // namespace text
