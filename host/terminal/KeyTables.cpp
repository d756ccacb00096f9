/*
 * Turns a single byte, a sequence's number or its final letter into a PC key. The lookups search
 * small constant tables from the front and keep no state, so they can be called in any order. A
 * plain byte gives a key event whatever its value, while the other three lookups return nullopt
 * for what their tables lack.
 */
#include "host/terminal/KeyTables.h"

#include <array>

#include "host/text/CtrlKeys.h"

namespace terminal {

using pc::EditingKey;

namespace {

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

// Each character here needs an Alt scan code, since KeyOfEightBitMeta uses the result of
// AltScanCodeOf without testing it for zero.
constexpr char kEightBitMetaCharacters[] = {'-', '='};

}  // namespace

pc::KeyEvent KeyOfByte(std::uint8_t byte) {
    // 0x7F lies outside the control range and has to be named, or it would become a character;
    // bytes from 0x80 up do pass as characters.
    if (byte < 0x20 || byte == 0x7F) return text::KeyOfControlCode(byte);
    return {pc::CharacterKey(byte)};
}

std::optional<NumberedKey> KeyOfNumber(int number) {
    // The first match wins, so a number belongs in the table once, though keys may repeat: 1 and 7
    // both give Home. 25 gives F3 with shifted set, and 16, a gap, gives nothing.
    for (const NumberEntry& entry : kNumbers)
        if (entry.number == number) return NumberedKey{entry.key, entry.shifted};
    return std::nullopt;
}

std::optional<EditingKey> KeyOfFinalLetter(char final) {
    // The match is exact in case: 'A' is Up, 'a' is no key.
    for (const LetterEntry& entry : kLetters)
        if (entry.final == final) return entry.key;
    return std::nullopt;
}

std::optional<pc::KeyValue> KeyOfEightBitMeta(unsigned char byte) {
    for (char character : kEightBitMetaCharacters)
        if (byte == (0x80 | static_cast<unsigned char>(character)))
            return pc::ExtendedKey(pc::AltScanCodeOf(character));
    return std::nullopt;
}

}  // namespace terminal
