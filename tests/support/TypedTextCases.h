#pragma once

#include <optional>
#include <string_view>

#include "pc/BiosKeys.h"
#include "pc/KeyboardLine.h"

// Bytes typed as text, and the one PC key (or none) every host must give for
// them: the terminal reading them from its input, the window from SDL's text
// event, the page from a key event's `key`. Broken UTF-8 is no character,
// and the ASCII byte that breaks a sequence is typed. Only printable ASCII
// here, for a control byte means a key of its own on each host.
namespace typed_text {

struct TypedTextCase {
    std::string_view name;
    std::string_view bytes;
    std::optional<pc::KeyEvent> expected;
};

constexpr pc::KeyEvent Typed(std::uint8_t character) { return {pc::CharacterKey(character), false}; }

inline constexpr TypedTextCase kTypedTextCases[] = {
    {"ASCII", "A", Typed('A')},
    {"e acute", "\xC3\xA9", Typed(0x82)},
    {"sharp s", "\xC3\x9F", Typed(0xE1)},
    {"a no-break space", "\xC2\xA0", Typed(0xFF)},
    {"a box-drawing line", "\xE2\x94\x80", Typed(0xC4)},
    {"not in code page 437", "\xE2\x82\xAC", std::nullopt},  // €
    {"beyond the basic plane", "\xF0\x9F\x98\x80", std::nullopt},
    {"a glyph kept below 0x20", "\xE2\x98\xBA", std::nullopt},  // ☺, 0x01
    {"the glyph of 0x7F", "\xE2\x8C\x82", std::nullopt},
    {"overlong 'A'", "\xC1\x81", std::nullopt},
    {"overlong '/'", "\xC0\xAF", std::nullopt},
    {"overlong no-break space in three bytes", "\xE0\x82\xA0", std::nullopt},
    {"overlong box line in four bytes", "\xF0\x82\x94\x80", std::nullopt},
    {"a surrogate", "\xED\xA0\x80", std::nullopt},
    {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
    {"a byte that leads nothing", "\xFF", std::nullopt},
    {"a stray continuation byte", "\x80", std::nullopt},
    {"a lead cut short", "\xC3", std::nullopt},
    {"three of four bytes", "\xF0\x9F\x98", std::nullopt},
    {"a lead, then ASCII", "\xC3" "A", Typed('A')},
    {"two of three bytes, then ASCII", "\xE2\x94" "a", Typed('a')},
    {"a stray continuation byte, then ASCII", "\x80" "z", Typed('z')},
    {"overlong, then ASCII", "\xC1\x81" "b", Typed('b')},
    {"Latin-1 e acute, then ASCII", "\xE9" "e", Typed('e')},
};

}  // namespace typed_text
