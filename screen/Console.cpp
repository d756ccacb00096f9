#include "screen/Console.h"

#include <cstring>
#include <string>

#include "pc/Bios.h"
#include "pc/Machine.h"
#include "pc/ProgramHalt.h"

std::uint8_t LastTextMode = 3;

namespace {

constexpr int kColumns = pc::kScreenColumns;
constexpr int kRows = pc::kScreenRows;

struct ConsoleState {
    std::uint8_t attribute = 0x07;
    std::uint8_t startUpAttribute = 0x07;
    bool scanCodeHeld = false;
    std::uint8_t heldScanCode = 0;
};

ConsoleState gConsole;

pc::Machine& Machine() { return pc::CurrentMachine(); }

void StopOnBreak() {
    pc::Machine& machine = Machine();
    if (!machine.TakeBreak()) return;
    machine.DiscardKeys();
    gConsole.scanCodeHeld = false;
    WriteChar('^');
    WriteChar('C');
    WriteLineEnd();
    throw pc::ProgramHalt(255, "^C\r\n");
}

// Every console write is checked: a break is acted on, and a write that the
// host could not carry out stops the program with its error code.
void CheckConsoleWrite() {
    StopOnBreak();
    if (int code = Machine().OutputError(); code != 0) pc::HaltWithRuntimeError(code);
}

void ScrollUp() {
    auto& text = Machine().TextMemory();
    std::memmove(text.data(), text.data() + kColumns * 2, (kRows - 1) * kColumns * 2);
    for (int column = 0; column < kColumns; ++column) {
        text[((kRows - 1) * kColumns + column) * 2] = ' ';
        text[((kRows - 1) * kColumns + column) * 2 + 1] = gConsole.attribute;
    }
}

void NextRow(pc::CursorState& cursor) {
    if (++cursor.row >= kRows) {
        cursor.row = kRows - 1;
        ScrollUp();
    }
}

}  // namespace

void InitConsole() {
    pc::Machine& machine = Machine();
    gConsole = ConsoleState{};
    if (std::uint8_t mode = machine.VideoMode(); mode > 3 && mode != 7) pc::VideoSetMode(3);
    LastTextMode = machine.VideoMode();
    const pc::CursorState& cursor = machine.Cursor();
    const std::uint8_t under = machine.TextMemory()[(cursor.row * kColumns + cursor.column) * 2 + 1];
    gConsole.startUpAttribute = under & 0x7F;
    gConsole.attribute = gConsole.startUpAttribute;
}

void MoveCursor(int column, int row) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    Machine().Cursor().column = column - 1;
    Machine().Cursor().row = row - 1;
}

int CursorColumn() { return Machine().Cursor().column + 1; }
int CursorRow() { return Machine().Cursor().row + 1; }

void SetTextColour(std::uint8_t colour) {
    const std::uint8_t blink = colour >= 16 ? 0x80 : 0x00;
    gConsole.attribute = std::uint8_t((gConsole.attribute & 0x70) | (colour & 0x0F) | blink);
}

void SetTextBackground(std::uint8_t colour) {
    gConsole.attribute = std::uint8_t((gConsole.attribute & 0x8F) | ((colour & 0x07) << 4));
}

std::uint8_t CurrentAttribute() { return gConsole.attribute; }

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
    if (++cursor.column >= kColumns) {
        cursor.column = 0;
        NextRow(cursor);
    }
}

void WriteText(const ShortText& text) {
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
    auto& text = Machine().TextMemory();
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        text[cell * 2] = ' ';
        text[cell * 2 + 1] = gConsole.attribute;
    }
    Machine().Cursor().column = 0;
    Machine().Cursor().row = 0;
}

std::span<std::uint8_t> TextScreenMemory() { return Machine().TextMemory(); }

std::uint8_t GetKey() {
    StopOnBreak();
    if (gConsole.scanCodeHeld) {
        gConsole.scanCodeHeld = false;
        return gConsole.heldScanCode;
    }
    const pc::KeyValue key = Machine().WaitForKey();
    StopOnBreak();
    if (pc::IsExtended(key)) {
        gConsole.scanCodeHeld = true;
        gConsole.heldScanCode = pc::ScanOf(key);
    }
    return pc::CharacterOf(key);
}

bool KeyWaiting() {
    pc::Machine& machine = Machine();
    machine.Advance(pc::kTicksPerMicrosecond);
    StopOnBreak();
    return gConsole.scanCodeHeld || machine.KeyAvailable();
}

void DelayMs(unsigned milliseconds) { Machine().DelayMs(milliseconds); }

void StartTone(int hz) { Machine().StartTone(hz); }

void StopTone() { Machine().StopTone(); }

void SetTextMode(std::uint8_t mode) {
    pc::VideoSetMode(mode);
    gConsole.attribute = gConsole.startUpAttribute;
    LastTextMode = mode;
}
