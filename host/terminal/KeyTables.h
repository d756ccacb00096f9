#pragma once

#include <cstdint>
#include <optional>

// What the terminal's key sequences stand for on the PC keyboard.
namespace terminal {

// The keys that reach the program as a 0 followed by a scan code.
enum class EditingKey : std::uint8_t {
    Up, Down, Left, Right, Home, End, PgUp, PgDn, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// A key's scan code alone and with each modifier, as INT 16h gives them.
struct ScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};

ScanCodes ScanCodesOf(EditingKey key);

// The numbered form `CSI n ~` of every terminal family. Some numbers carry a
// Shift of their own (the Linux console's and rxvt's Shift-F3 to Shift-F10).
struct NumberedKey {
    EditingKey key;
    bool shifted;
};
std::optional<NumberedKey> KeyOfNumber(int number);

// The letter form `CSI x` / `SS3 x`: arrows, Home, End and F1 to F4.
std::optional<EditingKey> KeyOfFinalLetter(char final);

// Alt with a character key, by the character the terminal sends after ESC;
// 0 when the PC has no Alt code for it.
std::uint8_t AltScanCodeOf(char character);

}  // namespace terminal
