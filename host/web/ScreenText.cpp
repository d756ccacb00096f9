/*
 * Picks the characters out of a frame's two-byte cells, then spells them as lines of UTF-8.
 */
#include "host/web/ScreenText.h"

#include "pc/Cp437.h"

namespace web {

ScreenCharacters CharactersOf(const pc::Frame& frame) {
    ScreenCharacters characters{};
    for (std::size_t cell = 0; cell < characters.size(); ++cell) characters[cell] = frame.text[cell * 2];
    return characters;
}

std::string ScreenTextUtf8(const ScreenCharacters& characters) {
    std::string text;
    // Room for three UTF-8 bytes a character, the most a code page 437 glyph needs, plus the line
    // breaks.
    text.reserve(characters.size() * 3 + pc::kScreenRows);
    for (std::size_t cell = 0; cell < characters.size(); ++cell) {
        if (cell > 0 && cell % pc::kScreenColumns == 0) text += '\n';
        text += pc::Cp437Utf8(characters[cell]);
    }
    return text;
}

}  // namespace web
