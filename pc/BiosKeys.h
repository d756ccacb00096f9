#pragma once

#include <cstdint>

namespace pc {

// A BIOS key value as INT 16h returns it: scan code in the high byte, character
// code in the low byte. A key without a character has 0 in the low byte.
using KeyValue = std::uint16_t;

constexpr KeyValue CharacterKey(std::uint8_t character, std::uint8_t scan = 0) {
    return KeyValue(scan << 8 | character);
}
constexpr KeyValue ExtendedKey(std::uint8_t scan) { return KeyValue(scan << 8); }
constexpr std::uint8_t CharacterOf(KeyValue key) { return std::uint8_t(key & 0xFF); }
constexpr std::uint8_t ScanOf(KeyValue key) { return std::uint8_t(key >> 8); }
constexpr bool IsExtended(KeyValue key) { return CharacterOf(key) == 0; }

namespace scan {
inline constexpr std::uint8_t Escape = 1, Backspace = 14, Tab = 15, Enter = 28;
inline constexpr std::uint8_t ShiftTab = 15, CtrlAt = 3;
inline constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
                              F8 = 66, F9 = 67, F10 = 68, F11 = 133, F12 = 134;
inline constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79,
                              Down = 80, PgDn = 81, Insert = 82, Delete = 83;
inline constexpr std::uint8_t AltMinus = 130, AltEquals = 131;
}  // namespace scan

// The character codes that GetKey gives for the keys that have one.
namespace code {
inline constexpr std::uint8_t Backspace = 8, Tab = 9, Enter = 13, Escape = 27;
}  // namespace code

namespace key {
inline constexpr KeyValue Enter = CharacterKey(code::Enter, scan::Enter);
inline constexpr KeyValue Escape = CharacterKey(code::Escape, scan::Escape);
inline constexpr KeyValue Backspace = CharacterKey(code::Backspace, scan::Backspace);
inline constexpr KeyValue Tab = CharacterKey(code::Tab, scan::Tab);
inline constexpr KeyValue CtrlEnter = CharacterKey(10, scan::Enter);
// Ctrl-2 (Ctrl-@), the code 0: the BIOS gives it as the extended key of scan code 3.
inline constexpr KeyValue CtrlAt = ExtendedKey(scan::CtrlAt);
inline constexpr KeyValue Home = ExtendedKey(scan::Home);
inline constexpr KeyValue End = ExtendedKey(scan::End);
inline constexpr KeyValue Up = ExtendedKey(scan::Up);
inline constexpr KeyValue Down = ExtendedKey(scan::Down);
inline constexpr KeyValue Left = ExtendedKey(scan::Left);
inline constexpr KeyValue Right = ExtendedKey(scan::Right);
inline constexpr KeyValue PgUp = ExtendedKey(scan::PgUp);
inline constexpr KeyValue PgDn = ExtendedKey(scan::PgDn);
inline constexpr KeyValue Insert = ExtendedKey(scan::Insert);
inline constexpr KeyValue Delete = ExtendedKey(scan::Delete);
inline constexpr KeyValue F1 = ExtendedKey(scan::F1);
inline constexpr KeyValue AltMinus = ExtendedKey(scan::AltMinus);
inline constexpr KeyValue AltEquals = ExtendedKey(scan::AltEquals);
}  // namespace key

}  // namespace pc
