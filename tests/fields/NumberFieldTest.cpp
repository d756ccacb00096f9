/*
 * Drives EditNumberField with scripted keys on a headless console, then compares the caller's
 * variable, the beeps and the screen cells with what is expected. A call can end by Enter, or by
 * the script running dry while the field still waits, which lets a test look at the field in the
 * middle of editing. HeadlessRun is built before each edit, as it holds the script and afterwards
 * the screen, tones and frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fields/NumberField.h"
#include "screen/Console.h"
#include "tests/support/HeadlessRun.h"

namespace {

using namespace pc::key;

constexpr std::uint8_t kShade = 0xB0;
const std::string kHint = "\xF1,\x12,PgUp/PgDn";

// Returns true when the script ran out with the editor still asking for a key, false when the
// editor returned by itself. Changes made through the reference before the exception stay with the
// caller.
bool EditUntilScriptEnds(std::int16_t& value, std::int16_t maximum, std::int16_t initial,
                         int column, int row) {
    try {
        EditNumberField(value, maximum, initial, std::uint8_t(column), std::uint8_t(row), 11, 3);
        return false;
    } catch (const headless::ScriptExhausted&) {
        return true;
    }
}

// The digits from the first cell in light cyan on cyan, shade in the cells they
// leave, then the hint; band and hint in cyan on black.
void ExpectField(const HeadlessRun& run, int column, int row, int width, const std::string& digits) {
    const ScreenView screen = run.Screen();
    for (int k = 0; k < width; ++k) {
        const bool covered = k < int(digits.size());
        EXPECT_EQ(screen.Character(row, column + k), covered ? std::uint8_t(digits[k]) : kShade)
            << "cell " << k << screen.Dump();
        EXPECT_EQ(screen.Attribute(row, column + k), covered ? 0x3B : 0x03) << "cell " << k;
    }
    EXPECT_EQ(screen.Text(row, column + width, 13), kHint);
    for (int k = 0; k < 13; ++k) EXPECT_EQ(screen.Attribute(row, column + width + k), 0x03);
}

}  // namespace

TEST(NumberField, AgeFieldShowsItsInitialValueOverTheBand) {
    HeadlessRun run;
    std::int16_t age = 0;
    EXPECT_TRUE(EditUntilScriptEnds(age, 100, 20, 19, 5));
    EXPECT_EQ(age, 20);
    ExpectField(run, 19, 5, 3, "20");
    EXPECT_EQ(run.Screen().Character(5, 35), ' ') << "the hint ends at column 34";
    EXPECT_EQ(run.Screen().CursorColumn(), 21);
    EXPECT_EQ(run.Screen().CursorRow(), 5);
}

TEST(NumberField, WidthIsTheDigitsOfTheMaximum) {
    const struct {
        std::int16_t maximum;
        int width;
    } cases[] = {{1, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {999, 3},
                 {1000, 4}, {9999, 4}, {10000, 5}, {32767, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximum);
        HeadlessRun run;
        std::int16_t value = 0;
        EXPECT_TRUE(EditUntilScriptEnds(value, c.maximum, 1, 10, 8));
        ExpectField(run, 10, 8, c.width, "1");
    }
}

TEST(NumberField, KeyTable) {
    const ScriptPart altEquals = AltEquals, altMinus = AltMinus;
    const ScriptPart altBackslash = pc::ExtendedKey(43);  // scan code 43 is '+' as a character
    const ScriptPart shiftF6 = pc::ExtendedKey(0x59);
    // Keys without a time come at once and form one burst, so repeated refusals cost one beep;
    // spaced by 300 ms, longer than the 200 ms tone, each refusal beeps. From 99, three spaced Ups
    // give 100 and two refusals. A step of 100 that would overshoot is cut to the limit with a
    // beep: 950 + 100 gives 999.
    const struct {
        const char* name;
        std::int16_t maximum, initial;
        std::vector<ScriptPart> keys;
        std::int16_t value;
        int beeps;
    } cases[] = {
        {"Up and Down step by 1", 100, 20, {Up, Up, Up, Down}, 22, 0},
        {"'+', '=' and '-' step by 1", 100, 20, {Keys("++=-")}, 22, 0},
        {"PgUp and PgDn step by 100", 9999, 500, {PgUp, PgUp, PgDn}, 600, 0},
        {"Alt '=' and Alt '-' step by 100", 9999, 500, {altEquals, altEquals, altMinus}, 600, 0},
        {"Up at the maximum beeps and stays", 100, 99, Spaced(300, {Up, Up, Up}), 100, 2},
        {"Up typed ahead at the maximum: one burst, one beep", 100, 99, {Up, Up, Up, Up}, 100, 1},
        {"Down at 0 beeps and stays", 100, 1, {Down, Down}, 0, 1},
        {"PgDn from 50 stops at 0", 999, 50, {PgDn}, 0, 1},
        {"PgUp from 950 stops at 999", 999, 950, {PgUp}, 999, 1},
        {"a maximum of 1", 1, 0, {Up, Up, Keys("-")}, 0, 1},
        {"other keys change nothing", 999, 50,
         {Keys("aH5 0"), Escape, Backspace, Tab, F1, Home, Insert, altBackslash, shiftF6}, 50, 0},
        {"an initial value above the range, Enter at once", 100, 150, {}, 100, 1},
        {"an initial value below the range, Enter at once", 100, -5, {}, 0, 1},
        {"an initial value above the range, then Down", 100, 150, {Down}, 100, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptPart> keys = c.keys;
        pc::Ticks last = 0;
        // Enter must come no earlier than the last scripted key, or a spaced script would be cut
        // short. It takes that key's time, turned into the milliseconds At expects; an empty
        // script leaves 0.
        for (const ScriptPart& part : keys)
            for (const headless::ScriptEvent& event : part.events) last = std::max(last, event.at);
        keys.push_back(At(pc::ToMilliseconds(last), Enter));
        HeadlessRun run(keys);
        std::int16_t value = 0;
        EXPECT_FALSE(EditUntilScriptEnds(value, c.maximum, c.initial, 38, 10));
        EXPECT_EQ(value, c.value);
        EXPECT_TRUE(run.Host().ScriptDone() && !KeyWaiting()) << "only Enter ends the call";
        EXPECT_EQ(run.Beeps(), c.beeps);
        const std::string digits = std::to_string(c.value);
        // The maxima in this table have one, three or four digits; a row with a maximum from 10 to
        // 99 would need a width of 2 here.
        ExpectField(run, 38, 10, c.maximum >= 1000 ? 4 : c.maximum >= 100 ? 3 : 1, digits);
        EXPECT_EQ(run.Screen().CursorColumn(), 38 + int(digits.size()));
        EXPECT_EQ(CurrentAttribute(), 0x3B);
    }
}

// The range is applied when a key is handled and not on entry: 150 is stored and shown as it came,
// and even Enter as the first key brings it to 100 with a beep, as KeyTable shows.
TEST(NumberField, InitialValueOutOfRangeShowsUnchangedUntilTheFirstKey) {
    for (std::int16_t initial : {150, -5}) {
        SCOPED_TRACE(initial);
        HeadlessRun run;
        std::int16_t value = 0;
        EXPECT_TRUE(EditUntilScriptEnds(value, 100, initial, 19, 5));
        EXPECT_EQ(value, initial);
        EXPECT_EQ(run.Screen().Text(5, 19, 3), initial > 0 ? "150" : "-5\xB0");
        EXPECT_EQ(run.Beeps(), 0);
    }
}

// Going from 100 to 99 frees the third cell: unless the band is drawn again, the old last 0 would
// stay and the field would read 990.
TEST(NumberField, EveryKeyRedrawsTheBandSoFewerDigitsLeaveShade) {
    HeadlessRun run({Down, Keys("x")});
    std::int16_t value = 0;
    EXPECT_TRUE(EditUntilScriptEnds(value, 999, 100, 38, 14));
    EXPECT_EQ(value, 99);
    ExpectField(run, 38, 14, 3, "99");
}

TEST(NumberField, RangeBeepSoundsWithTheBandDrawnAndTheDigitsNotYet) {
    HeadlessRun run({Up, Enter});
    std::int16_t value = 0;
    EXPECT_FALSE(EditUntilScriptEnds(value, 100, 100, 19, 5));
    ASSERT_EQ(run.Beeps(), 1);
    const pc::Ticks toneOn = run.Host().Tones()[0].at;
    const pc::Frame* during = nullptr;
    // With no break, this keeps the last frame inside the tone, the one that shows all drawing
    // done before the beep.
    for (const pc::Frame& frame : run.Frames())
        if (frame.time > toneOn && frame.time < toneOn + pc::Milliseconds(200)) during = &frame;
    ASSERT_NE(during, nullptr);
    // Frame text counts cells from 0 and gives each two bytes, the character first: row 5, column
    // 19 is cell 4 * 80 + 18 = 338, at byte 676.
    const int cell = (5 - 1) * 80 + (19 - 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(during->text[(cell + k) * 2], kShade) << "cell " << k;
    EXPECT_EQ(run.Screen().Text(5, 19, 3), "100");
}

TEST(NumberField, ChangesTheCallersVariableAtEveryKey) {
    HeadlessRun run({PgUp, PgUp});
    std::int16_t storage = 0;
    EXPECT_TRUE(EditUntilScriptEnds(storage, 9999, 500, 38, 10));
    EXPECT_EQ(storage, 700) << "without Enter";
    ExpectField(run, 38, 10, 4, "700");
}

// 32600 goes to 32700, and the next step would be 32800, past the 32767 a 16-bit value holds. Cut
// to 16 bits before the comparison, it would wrap to -32736 and miss the maximum.
TEST(NumberField, AStepOfHundredNearTheTopOfTheTypeStopsAtTheMaximum) {
    HeadlessRun run({PgUp, PgUp, Enter});
    std::int16_t value = 0;
    EXPECT_FALSE(EditUntilScriptEnds(value, 32767, 32600, 10, 8));
    EXPECT_EQ(value, 32767);
    EXPECT_EQ(run.Beeps(), 1);
}
