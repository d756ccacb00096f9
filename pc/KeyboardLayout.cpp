#include "pc/KeyboardLayout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "pc/Cp437.h"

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

using Entry = std::pair<char32_t, std::uint8_t>;

// The printable half of the screen's glyph table, sorted by code point.
const std::array<Entry, 0xFF - 0x20>& TypedCharacters() {
    static const auto table = [] {
        std::array<Entry, 0xFF - 0x20> entries{};
        std::size_t next = 0;
        for (int c = 0x20; c <= 0xFF; ++c)
            if (c != 0x7F) entries[next++] = {Cp437CodePoint(std::uint8_t(c)), std::uint8_t(c)};
        std::sort(entries.begin(), entries.end());
        return entries;
    }();
    return table;
}

}  // namespace

std::optional<std::uint8_t> TypedCp437(char32_t point) {
    const auto& table = TypedCharacters();
    const auto at = std::lower_bound(table.begin(), table.end(), Entry{point, 0});
    if (at == table.end() || at->first != point) return std::nullopt;
    return at->second;
}

KeyEvent KeyOfTypedByte(std::uint8_t byte) {
    switch (byte) {
        case 0x00: return {ExtendedKey(scan::CtrlAt)};
        case 0x03: return BreakEvent;
        case 0x08:
        case 0x7F: return {key::Backspace};
        case 0x09: return {key::Tab};
        case 0x0A: return {CharacterKey(10, scan::Enter)};
        case 0x0D: return {key::Enter};
        case 0x1B: return {key::Escape};
        default: return {CharacterKey(byte)};
    }
}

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
