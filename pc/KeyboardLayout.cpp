#include "pc/KeyboardLayout.h"

#include <array>
#include <cctype>
#include <string_view>

namespace pc {

namespace {

// A key's scan code alone and with each modifier, as INT 16h gives them.
struct ScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};

// Shift on an arrow or an editing key reads as the plain key.
constexpr std::array<ScanCodes, 22> kScanCodes = {{
    {72, 72, 141, 152},   // Up
    {80, 80, 145, 160},   // Down
    {75, 75, 115, 155},   // Left
    {77, 77, 116, 157},   // Right
    {71, 71, 119, 151},   // Home
    {79, 79, 117, 159},   // End
    {73, 73, 132, 153},   // PgUp
    {81, 81, 118, 161},   // PgDn
    {82, 82, 146, 162},   // Insert
    {83, 83, 147, 163},   // Delete
    {59, 84, 94, 104},    // F1
    {60, 85, 95, 105},    // F2
    {61, 86, 96, 106},    // F3
    {62, 87, 97, 107},    // F4
    {63, 88, 98, 108},    // F5
    {64, 89, 99, 109},    // F6
    {65, 90, 100, 110},   // F7
    {66, 91, 101, 111},   // F8
    {67, 92, 102, 112},   // F9
    {68, 93, 103, 113},   // F10
    {133, 135, 137, 139}, // F11
    {134, 136, 138, 140}, // F12
}};

struct AltRow {
    std::string_view keys;
    std::uint8_t firstScanCode;
};

// The keyboard's rows, left to right: Alt gives each key its row's scan code.
constexpr AltRow kAltRows[] = {
    {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"1234567890", 120},
    {"-=", 130},        {"[]", 26},        {";'`", 39},     {"\\", 43},
    {",./", 51},
};

}  // namespace

KeyValue EditingKeyValue(EditingKey key, Modifiers modifiers) {
    const ScanCodes& codes = kScanCodes[std::size_t(key)];
    const std::uint8_t scan = modifiers.alt    ? codes.alt
                              : modifiers.ctrl  ? codes.ctrl
                              : modifiers.shift ? codes.shift
                                                : codes.plain;
    return ExtendedKey(scan);
}

std::uint8_t AltScanCodeOf(char character) {
    const char lower = char(std::tolower(static_cast<unsigned char>(character)));
    for (const AltRow& row : kAltRows)
        if (auto at = row.keys.find(lower); at != std::string_view::npos)
            return std::uint8_t(row.firstScanCode + at);
    return 0;
}

}  // namespace pc
