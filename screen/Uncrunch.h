#pragma once

#include <cstdint>
#include <span>

// Decodes a crunched text-screen image into cells (character, attribute) laid
// out 80 to a row from the start of target. One pass, nothing buffered.
//
// Codes: 0..15 set the foreground, 16..23 the background, 24 starts the next
// row, 25 n writes n+1 blanks, 26 n c writes n+1 cells of c, 27 toggles blink,
// 28..31 do nothing, and 32..255 are literal characters. The attribute starts
// at 0. The output runs on through the target without wrapping per row: only
// code 24 goes back to a row's start. Exactly length bytes are read; a run code
// cut short by the length writes nothing. Whatever would land past the end of
// target is dropped, so no image can write outside it.
void UncrunchImage(const std::uint8_t* source, std::span<std::uint8_t> target, std::uint16_t length);
