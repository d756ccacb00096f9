#pragma once

#include <cstdint>
#include <optional>

#include "pc/KeyboardLayout.h"

// What the terminal's key sequences stand for on the PC keyboard.
namespace terminal {

using pc::EditingKey;

// The numbered form `CSI n ~` of every terminal family. Some numbers carry a
// Shift of their own (the Linux console's and rxvt's Shift-F3 to Shift-F10).
struct NumberedKey {
    EditingKey key;
    bool shifted;
};
std::optional<NumberedKey> KeyOfNumber(int number);

// The letter form `CSI x` / `SS3 x`: arrows, Home, End and F1 to F4.
std::optional<EditingKey> KeyOfFinalLetter(char final);

}  // namespace terminal
