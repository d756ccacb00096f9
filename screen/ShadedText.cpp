/*
 * Picks a colour for each character by its class and writes the text through the console.
 */
#include "screen/ShadedText.h"

#include "screen/Console.h"

TextColour ShadeOf(std::uint8_t character) {
    // Plain ASCII ranges: accented letters fall through to dark grey.
    if ((character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z'))
        return colour::White;
    if (character >= 'a' && character <= 'z') return colour::LightGrey;
    return colour::DarkGrey;
}

void WriteShaded(ShortText text) {
    SetTextBackground(colour::Black);
    for (std::uint8_t character : text) {
        SetTextColour(ShadeOf(character));
        WriteChar(character);
    }
    // Also reached for an empty text, so the colours left behind never depend on it.
    SetTextColour(colour::LightGrey);
    SetTextBackground(colour::Black);
}
