#include "screen/ShadedText.h"

#include "pc/Bios.h"
#include "screen/Console.h"

void SetColours(TextColour foreground, TextColour background) {
    SetTextColour(foreground);
    SetTextBackground(background);
}

TextColour ShadeOf(std::uint8_t character) {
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
    SetTextColour(colour::LightGrey);
    SetTextBackground(colour::Black);
}

void SetCursorShape(std::uint16_t shape) { pc::VideoSetCursorShape(shape); }
