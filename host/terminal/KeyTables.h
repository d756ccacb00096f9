#pragma once

#include <cstdint>
#include <optional>

#include "pc/KeyboardLayout.h"
#include "pc/KeyboardLine.h"

// What the terminal's key sequences stand for on the PC keyboard.
namespace terminal {

using pc::EditingKey;

// What an ASCII byte the terminal sends gives the PC. The control codes are
// Ctrl with a key, as every host has it (host/text/CtrlKeys.h); 0x7F, what a
// terminal's Backspace key sends, is Backspace.
pc::KeyEvent KeyOfByte(std::uint8_t byte);

// The numbered form `CSI n ~` of every terminal family. Some numbers carry a
// Shift of their own (the Linux console's and rxvt's Shift-F3 to Shift-F10).
struct NumberedKey {
    EditingKey key;
    bool shifted;
};
std::optional<NumberedKey> KeyOfNumber(int number);

// The letter form `CSI x` / `SS3 x`: arrows, Home, End and F1 to F4.
std::optional<EditingKey> KeyOfFinalLetter(char final);

// xterm's 8-bit Meta (its default where the input is not UTF-8): Alt with a
// key sends the key's character with bit 7 set. Only the Alt keys the program
// takes, Alt '-' (0xAD) and Alt '=' (0xBD).
std::optional<pc::KeyValue> KeyOfEightBitMeta(unsigned char byte);

}  // namespace terminal
