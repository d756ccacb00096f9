/*
 * Draws text straight into the machine's text memory and reads its keyboard. The cursor lives in
 * the machine, 0-based, while the colours, a held scan code and the key counts live in gConsole.
 * Text output goes through WriteChar, which handles control codes, wrapping and scrolling. Writes
 * and key reads first look for a pending break, which leaves by exception through pc::HaltOnBreak.
 * InitConsole has to run first, since it takes the colours from the screen.
 */
#include "screen/Console.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "pc/Bios.h"
#include "pc/Machine.h"
#include "pc/ProgramHalt.h"
#include "pc/TextCells.h"

std::uint8_t LastTextMode = 3;

namespace {

constexpr int kColumns = pc::kScreenColumns;
constexpr int kRows = pc::kScreenRows;

// heldScanCode means something only while scanCodeHeld is set.
struct ConsoleState {
    std::uint8_t attribute = 0x07;
    std::uint8_t startUpAttribute = 0x07;
    bool scanCodeHeld = false;
    std::uint8_t heldScanCode = 0;
    KeyReadCounts keyReads;
    std::optional<pc::Ticks> lastKeyReadAt;
};

ConsoleState gConsole;

pc::Machine& Machine() { return pc::CurrentMachine(); }

// WriteChar comes back here through its own check, so the break must be taken before ^C is
// written, or the two would call each other without end.
void StopOnBreak() {
    pc::Machine& machine = Machine();
    if (!machine.TakeBreak()) return;
    machine.DiscardKeys();
    gConsole.scanCodeHeld = false;
    WriteChar('^');
    WriteChar('C');
    WriteLineEnd();
    pc::HaltOnBreak();
}

// Every console write is checked. Text memory cannot fail, so what the check
// finds is a Ctrl-Break, acted on at once.
void CheckConsoleWrite() { StopOnBreak(); }

void ScrollUp() {
    auto& text = Machine().TextMemory();
    // The two regions overlap, hence memmove. Only the visible rows move; the text window past
    // them is left alone.
    std::memmove(text.data(), text.data() + kColumns * 2, (kRows - 1) * kColumns * 2);
    pc::FillBlank(text.data() + (kRows - 1) * kColumns * 2, kColumns, gConsole.attribute);
}

void NextRow(pc::CursorState& cursor) {
    // The column is left as it is, so a line feed alone goes straight down.
    if (++cursor.row >= kRows) {
        cursor.row = kRows - 1;
        ScrollUp();
    }
}

}  // namespace

void InitConsole() {
    pc::Machine& machine = Machine();
    gConsole = ConsoleState{};
    // Modes 0 to 3 and 7 are kept, and another one is replaced by mode 3. LastTextMode is read
    // afterwards to record the outcome.
    if (std::uint8_t mode = machine.VideoMode(); mode > 3 && mode != 7) pc::VideoSetMode(3);
    LastTextMode = machine.VideoMode();
    const pc::CursorState& cursor = machine.Cursor();
    const std::uint8_t under = machine.TextMemory()[(cursor.row * kColumns + cursor.column) * 2 + 1];
    // Drops the blink bit, so a run never starts out blinking.
    gConsole.startUpAttribute = under & 0x7F;
    gConsole.attribute = gConsole.startUpAttribute;
}

void MoveCursor(int column, int row) {
    // A position off the screen is ignored as a whole: the cursor stays where it was.
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    Machine().Cursor().column = column - 1;
    Machine().Cursor().row = row - 1;
}

int CursorColumn() { return Machine().Cursor().column + 1; }
int CursorRow() { return Machine().Cursor().row + 1; }

void SetTextColour(std::uint8_t colour) {
    // Colours from 16 up ask for blinking. With attribute 17h, colour 30 gives 10h + 0Eh + 80h =
    // 9Eh; a later colour below 16 clears the blink bit again.
    const std::uint8_t blink = colour >= 16 ? 0x80 : 0x00;
    gConsole.attribute = std::uint8_t((gConsole.attribute & 0x70) | (colour & 0x0F) | blink);
}

void SetTextBackground(std::uint8_t colour) {
    // Keeps the blink bit and the foreground. Just three bits of the colour count, so 9 acts as 1.
    gConsole.attribute = std::uint8_t((gConsole.attribute & 0x8F) | ((colour & 0x07) << 4));
}

std::uint8_t CurrentAttribute() { return gConsole.attribute; }

void SetColours(TextColour foreground, TextColour background) {
    SetTextColour(foreground);
    SetTextBackground(background);
}

void SetCursorShape(std::uint16_t shape) { pc::VideoSetCursorShape(shape); }

void WriteChar(std::uint8_t character) {
    CheckConsoleWrite();
    pc::Machine& machine = Machine();
    pc::CursorState& cursor = machine.Cursor();
    switch (character) {
        case 7:
            machine.Bell();
            return;
        case 8:
            if (cursor.column > 0) --cursor.column;
            return;
        case 10:
            NextRow(cursor);
            return;
        case 13:
            cursor.column = 0;
            return;
        default:
            break;
    }
    auto& text = machine.TextMemory();
    const int cell = cursor.row * kColumns + cursor.column;
    text[cell * 2] = character;
    text[cell * 2 + 1] = gConsole.attribute;
    // The wrap happens as soon as the last column is filled, so a character in the bottom right
    // cell scrolls the screen at once.
    if (++cursor.column >= kColumns) {
        cursor.column = 0;
        NextRow(cursor);
    }
}

void WriteText(const ShortText& text) {
    // Gives an empty text its break check too, as the loop would make none.
    CheckConsoleWrite();
    for (std::uint8_t character : text) WriteChar(character);
}

void WriteNumber(std::int16_t number) { WriteText(ShortText(std::to_string(number))); }

void WriteLineEnd() {
    WriteChar(13);
    WriteChar(10);
}

void ClearScreen() {
    CheckConsoleWrite();
    // Blanks take the current attribute, and only the visible rows are cleared.
    pc::FillBlank(Machine().TextMemory().data(), kColumns * kRows, gConsole.attribute);
    Machine().Cursor().column = 0;
    Machine().Cursor().row = 0;
}

std::span<std::uint8_t> TextScreenMemory() { return Machine().TextMemory(); }

std::uint8_t GetKey() {
    StopOnBreak();
    // The second half of an extended key is handed out without waiting or counting, as its key was
    // counted when it was read.
    if (gConsole.scanCodeHeld) {
        gConsole.scanCodeHeld = false;
        return gConsole.heldScanCode;
    }
    pc::Machine& machine = Machine();
    ++gConsole.keyReads.read;
    // Has to be asked before WaitForKey, which takes the key away.
    const bool typedAhead = machine.KeyAvailable();
    const pc::KeyValue key = machine.WaitForKey();
    const pc::Ticks now = machine.Now();
    // Each key read becomes the new reference, whether it counts as paused or not. Keys read at
    // 1000 and 1100 ms are 100 ms apart, so the second does not count; the first key of a run
    // counts unless it was typed ahead.
    const std::optional<pc::Ticks> previous = std::exchange(gConsole.lastKeyReadAt, now);
    if (!typedAhead && (!previous || now - *previous > pc::Milliseconds(kKeyPauseMs)))
        ++gConsole.keyReads.afterAPause;
    // A break may have come during the wait, and then the key is not returned.
    StopOnBreak();
    if (pc::IsExtended(key)) {
        // The caller gets the character now and the scan code from its next call.
        gConsole.scanCodeHeld = true;
        gConsole.heldScanCode = pc::ScanOf(key);
    }
    return pc::CharacterOf(key);
}

bool KeyWaiting() {
    pc::Machine& machine = Machine();
    // Polling costs virtual time, so a loop that does nothing but ask still moves the clock on.
    machine.Advance(pc::kTicksPerMicrosecond);
    StopOnBreak();
    return gConsole.scanCodeHeld || machine.KeyAvailable();
}

bool InputHasEnded() { return Machine().InputEnded(); }

KeyReadCounts CountKeyReads() { return gConsole.keyReads; }

void DelayMs(unsigned milliseconds) { Machine().DelayMs(milliseconds); }

void StartTone(int hz) { Machine().StartTone(hz); }

void StopTone() { Machine().StopTone(); }

void SetTextMode(std::uint8_t mode) {
    pc::VideoSetMode(mode);
    // A mode change also puts back the colours found at start-up.
    gConsole.attribute = gConsole.startUpAttribute;
    LastTextMode = mode;
}
