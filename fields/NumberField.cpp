/*
 * Edits a number in place, one key at a time. Each pass of the loop reads a key, looks its step up
 * in a table, redraws the band and hint, brings the result into range and writes it to both the
 * caller's variable and the screen. Enter goes the same way with a step of 0 and ends the loop
 * only afterwards, so the value left behind is in range.
 */
#include "fields/NumberField.h"

#include "fields/Beep.h"
#include "fields/FieldBand.h"
#include "pc/BiosKeys.h"
#include "screen/Console.h"
#include "screen/ShadedText.h"

namespace {

constexpr std::uint8_t kPlusMinus = 0xF1;
constexpr std::uint8_t kUpDownArrow = 0x12;

struct StepKey {
    bool extended;  // the code is the scan code after a 0
    std::uint8_t code;
    int step;
};

// A key missing from this table steps by 0.
constexpr StepKey kStepKeys[] = {
    {true, pc::scan::Up, +1},          {true, pc::scan::Down, -1},
    {true, pc::scan::PgUp, +100},      {true, pc::scan::PgDn, -100},
    {true, pc::scan::AltEquals, +100}, {true, pc::scan::AltMinus, -100},
    {false, '+', +1},                  {false, '=', +1},
    {false, '-', -1},
};

int StepOf(std::uint8_t key, std::uint8_t scanCode) {
    // The two kinds are kept apart because their codes overlap: Alt-X has scan code 45, which is
    // also the code of '-', and must not step the value.
    const bool extended = key == 0;
    const std::uint8_t code = extended ? scanCode : key;
    for (const StepKey& stepKey : kStepKeys)
        if (stepKey.extended == extended && stepKey.code == code) return stepKey.step;
    return 0;
}

int WidthOf(std::int16_t maximum) {
    int width = 1;
    // One more column for each division that leaves something: 999 goes to 99 and 9, giving 3;
    // 1000 gives 4.
    for (int rest = maximum; rest >= 10; rest /= 10) ++width;
    return width;
}

void DrawBandAndHint(int column, int row, int width, TextColour textColour,
                     TextColour fieldColour) {
    // Comes first because it leaves the cursor just after the band, where the hint belongs, and
    // sets the colours the hint is written in.
    DrawFieldBand(column, row, width, fieldColour);
    WriteChar(kPlusMinus);
    WriteChar(',');
    WriteChar(kUpDownArrow);
    WriteText(",PgUp/PgDn");
    SetColours(textColour, fieldColour);
}

}  // namespace

void EditNumberField(std::int16_t& value, std::int16_t maximum, std::int16_t initial,
                     std::uint8_t column, std::uint8_t row, TextColour textColour,
                     TextColour fieldColour) {
    const int width = WidthOf(maximum);
    DrawBandAndHint(column, row, width, textColour, fieldColour);
    value = initial;
    MoveCursor(column, row);
    WriteNumber(value);  // shown as given, in range or not, until the first key

    for (;;) {
        const std::uint8_t key = GetKey();
        // The second read is needed even for keys that do nothing here; otherwise the scan code
        // would be taken for the next key.
        const std::uint8_t scanCode = key == 0 ? GetKey() : 0;
        // Stepped in a wider type, so a step past 32767 is caught by the range
        // check like any other instead of wrapping round.
        int stepped = value + StepOf(key, scanCode);
        // Redrawn on every key so that no digit of a longer number stays behind, as when 100
        // becomes 99.
        DrawBandAndHint(column, row, width, textColour, fieldColour);
        MoveCursor(column, row);
        // Also catches an initial value out of range: with a maximum of 300 and 500 given, Enter
        // alone beeps and leaves 300.
        if (stepped > maximum) {
            Beep();
            stepped = maximum;
        }
        if (stepped < 0) {
            Beep();
            stepped = 0;
        }
        value = std::int16_t(stepped);
        WriteNumber(value);
        if (key == pc::code::Enter) return;
    }
}
