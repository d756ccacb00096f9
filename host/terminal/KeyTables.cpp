#include "host/terminal/KeyTables.h"

#include <array>
#include <cctype>
#include <string_view>

namespace terminal {

namespace {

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

struct NumberEntry {
    int number;
    EditingKey key;
    bool shifted;
};

// 23 and 24 are F11 and F12 everywhere, though the Linux console and rxvt
// send them for Shift-F1 and Shift-F2 too.
constexpr NumberEntry kNumbers[] = {
    {1, EditingKey::Home, false},  {2, EditingKey::Insert, false}, {3, EditingKey::Delete, false},
    {4, EditingKey::End, false},   {5, EditingKey::PgUp, false},   {6, EditingKey::PgDn, false},
    {7, EditingKey::Home, false},  {8, EditingKey::End, false},    {11, EditingKey::F1, false},
    {12, EditingKey::F2, false},   {13, EditingKey::F3, false},    {14, EditingKey::F4, false},
    {15, EditingKey::F5, false},   {17, EditingKey::F6, false},    {18, EditingKey::F7, false},
    {19, EditingKey::F8, false},   {20, EditingKey::F9, false},    {21, EditingKey::F10, false},
    {23, EditingKey::F11, false},  {24, EditingKey::F12, false},   {25, EditingKey::F3, true},
    {26, EditingKey::F4, true},    {28, EditingKey::F5, true},     {29, EditingKey::F6, true},
    {31, EditingKey::F7, true},    {32, EditingKey::F8, true},     {33, EditingKey::F9, true},
    {34, EditingKey::F10, true},
};

struct LetterEntry {
    char final;
    EditingKey key;
};

constexpr LetterEntry kLetters[] = {
    {'A', EditingKey::Up},   {'B', EditingKey::Down}, {'C', EditingKey::Right},
    {'D', EditingKey::Left}, {'H', EditingKey::Home}, {'F', EditingKey::End},
    {'P', EditingKey::F1},   {'Q', EditingKey::F2},   {'R', EditingKey::F3},
    {'S', EditingKey::F4},
};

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

ScanCodes ScanCodesOf(EditingKey key) { return kScanCodes[std::size_t(key)]; }

std::optional<NumberedKey> KeyOfNumber(int number) {
    for (const NumberEntry& entry : kNumbers)
        if (entry.number == number) return NumberedKey{entry.key, entry.shifted};
    return std::nullopt;
}

std::optional<EditingKey> KeyOfFinalLetter(char final) {
    for (const LetterEntry& entry : kLetters)
        if (entry.final == final) return entry.key;
    return std::nullopt;
}

std::uint8_t AltScanCodeOf(char character) {
    const char lower = char(std::tolower(static_cast<unsigned char>(character)));
    for (const AltRow& row : kAltRows)
        if (auto at = row.keys.find(lower); at != std::string_view::npos)
            return std::uint8_t(row.firstScanCode + at);
    return 0;
}

}  // namespace terminal
