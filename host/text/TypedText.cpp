/*
 * Maps typed code points to PC keys through code page 437; whole texts are decoded first, then
 * mapped one character at a time.
 */
#include "host/text/TypedText.h"

#include "host/text/Utf8.h"
#include "pc/Cp437.h"

namespace text {

std::optional<std::uint8_t> TypedCp437(char32_t point) {
    const std::optional<std::uint8_t> character = pc::Cp437OfCodePoint(point);
    // The test for no value comes first, since the comparisons after it dereference the optional.
    if (!character || *character < 0x20 || *character == 0x7F) return std::nullopt;
    return character;
}

std::optional<pc::KeyEvent> TypedKey(char32_t point) {
    if (auto character = TypedCp437(point)) return pc::KeyEvent{pc::CharacterKey(*character), false};
    return std::nullopt;
}

std::vector<pc::KeyEvent> TypedTextKeys(std::string_view utf8) {
    std::vector<pc::KeyEvent> keys;
    for (char32_t point : DecodeUtf8(utf8))
        if (auto key = TypedKey(point)) keys.push_back(*key);
    return keys;
}

}  // namespace text
