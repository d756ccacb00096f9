// Typed Unicode to code page 437: the table lookups, and UTF-8 through the
// hosts' decoder, alone and in the terminal's key decoder.
//
// The first byte chooses. Even: the rest is code points, four bytes each, any
// value; each must come back from the code page as the one character whose
// glyph it is, and as typed text as that character if it can be typed (0x20
// and over, not 0x7F), and as nothing otherwise. Odd: the rest is bytes taken
// as UTF-8, with no ESC or control character among them; the typed text's keys
// must be those of a strict UTF-8 decoder (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF) written here the slow way, and the key
// decoder must give the same whether the bytes come in one read or one per read.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "host/text/TypedText.h"
#include "host/terminal/KeyDecoder.h"
#include "pc/Cp437.h"

namespace {

using pc::KeyEvent;
using terminal::Instant;
using terminal::KeyDecoder;

// The character whose glyph a code point is, found the slow way, from the
// screen's own table (0x00 shows the blank of 0x20, which stands for it).
std::optional<std::uint8_t> CharacterOf(char32_t point) {
    for (int c = 1; c <= 0xFF; ++c)
        if (pc::Cp437CodePoint(std::uint8_t(c)) == point) return std::uint8_t(c);
    return std::nullopt;
}

std::optional<std::uint8_t> TypableCharacterOf(char32_t point) {
    const std::optional<std::uint8_t> character = CharacterOf(point);
    if (character && (*character < 0x20 || *character == 0x7F)) return std::nullopt;
    return character;
}

void Expect(const char* what, char32_t point, std::optional<std::uint8_t> got, std::optional<std::uint8_t> expected) {
    if (got == expected) return;
    char text[96];
    std::snprintf(text, sizeof text, "U+%04X %s %d, its character is %d", unsigned(point), what, got ? *got : -1,
                  expected ? *expected : -1);
    fuzz::Fail(text);
}

void CheckCodePoints(fuzz::Input& in) {
    while (in.Left() >= 4) {
        const char32_t point = char32_t(in.Word() | std::uint32_t(in.Word()) << 16);
        Expect("in the code page is", point, pc::Cp437OfCodePoint(point), CharacterOf(point));
        Expect("typed as", point, text::TypedCp437(point), TypableCharacterOf(point));
    }
}

// Well-formed UTF-8 after the Unicode standard's table 3-7; an ill-formed
// sequence is dropped up to the byte that could not continue it.
std::vector<std::uint8_t> StrictCharacters(const std::string& bytes) {
    std::vector<std::uint8_t> characters;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            characters.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned low = 0x80, high = 0xBF;  // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, low = 0xA0;
        else if (lead == 0xED) length = 3, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, low = 0x90;
        else if (lead == 0xF4) length = 4, high = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        if (length == 0) {
            ++i;
            continue;
        }
        char32_t point = lead & (0xFF >> (length + 1));
        std::size_t taken = 1;
        for (; taken < length && i + taken < bytes.size(); ++taken) {
            const auto next = static_cast<unsigned char>(bytes[i + taken]);
            const bool fits = taken == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
            if (!fits) break;
            point = point << 6 | (next & 0x3F);
        }
        if (taken == length)
            if (auto character = TypableCharacterOf(point)) characters.push_back(*character);
        i += taken;
    }
    return characters;
}

std::vector<std::uint8_t> DecodedCharacters(const std::string& bytes, bool bytePerRead) {
    KeyDecoder decoder;
    Instant now{};
    if (bytePerRead) {
        for (char c : bytes) {
            decoder.Feed(std::string(1, c), now);
            now += std::chrono::milliseconds(1);
        }
    } else {
        decoder.Feed(bytes, now);
    }
    decoder.Expire(now + std::chrono::seconds(1));
    std::vector<std::uint8_t> characters;
    for (const KeyEvent& key : decoder.TakeKeys()) characters.push_back(pc::CharacterOf(key.key));
    return characters;
}

void CheckUtf8(fuzz::Input& in) {
    std::string bytes = in.Rest();
    for (char& c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = char('a' + byte % 26);  // no control keys, no ESC
    }
    const std::vector<std::uint8_t> expected = StrictCharacters(bytes);
    std::vector<std::uint8_t> typed;
    for (const KeyEvent& key : text::TypedTextKeys(bytes)) typed.push_back(pc::CharacterOf(key.key));
    if (typed != expected)
        fuzz::Fail("UTF-8 as typed text " + fuzz::Hex(bytes) + ": " + std::to_string(typed.size()) +
                   " characters, " + std::to_string(expected.size()) + " expected");
    for (bool bytePerRead : {false, true}) {
        const std::vector<std::uint8_t> decoded = DecodedCharacters(bytes, bytePerRead);
        if (decoded != expected)
            fuzz::Fail(std::string("UTF-8 ") + (bytePerRead ? "a byte per read" : "in one read") + " " +
                       fuzz::Hex(bytes) + ": " + std::to_string(decoded.size()) + " characters, " +
                       std::to_string(expected.size()) + " expected");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    if (in.Byte() & 1)
        CheckUtf8(in);
    else
        CheckCodePoints(in);
    return 0;
}
