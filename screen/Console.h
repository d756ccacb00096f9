#pragma once

#include <cstdint>
#include <span>

#include "screen/ShortText.h"
#include "screen/TextColour.h"

// The PC text console, as the program draws with it: an 80x25 colour text
// screen with a cursor, the keyboard, the speaker and a millisecond delay.
// Positions are 1-based.

// Makes the console ready at the start of a run: the current colours come from
// the attribute under the cursor, LastTextMode from the mode in use.
void InitConsole();

void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
void SetTextColour(std::uint8_t colour);
void SetTextBackground(std::uint8_t colour);
std::uint8_t CurrentAttribute();
void SetColours(TextColour foreground, TextColour background);

// BIOS video service 01h. 0x2607 hides the cursor, 0x0506 shows a low bar.
void SetCursorShape(std::uint16_t shape);
inline constexpr std::uint16_t kHiddenCursor = 0x2607;
inline constexpr std::uint16_t kVisibleCursor = 0x0506;

void WriteChar(std::uint8_t character);
void WriteText(const ShortText& text);
void WriteNumber(std::int16_t number);
void WriteLineEnd();
void ClearScreen();

// The whole text window: character, then attribute, 160 bytes a row; the
// screen shows its first 25 rows.
std::span<std::uint8_t> TextScreenMemory();

std::uint8_t GetKey();
bool KeyWaiting();
// The keyboard is gone for good (a hang-up, a closed window): the break that
// stops the program then is no Ctrl-C of the user's.
bool InputHasEnded();

// The keys GetKey has read since the console was made ready (a scan code
// after its 0 is part of its key), and how many of them came after a pause:
// nothing had been typed ahead, and more than kKeyPauseMs passed from the read
// of the key before to this one's coming. A key held down repeats, and a paste
// comes, faster than that; a key typed anew once a beep has ended comes later.
inline constexpr unsigned kKeyPauseMs = 150;
struct KeyReadCounts {
    std::uint32_t read = 0;
    std::uint32_t afterAPause = 0;
};
KeyReadCounts CountKeyReads();

void DelayMs(unsigned milliseconds);
void StartTone(int hz);
void StopTone();

void SetTextMode(std::uint8_t mode);
extern std::uint8_t LastTextMode;
