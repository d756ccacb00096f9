/*
 * Runs EditTextField on scripted keys and compares the answer, beeps, cursor and screen cells with
 * what each script should leave. Most scripts hold no Enter or Escape, so they end by running dry,
 * and the screen is then read as it stands while the editor waits for a key. The tests for Enter
 * and Escape look at the state after a normal return, and the last test goes through the recorded
 * frames to time each echo.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fields/TextField.h"
#include "screen/Console.h"
#include "tests/support/HeadlessRun.h"

namespace {

using namespace pc::key;

constexpr std::uint8_t kShade = 0xB0;
constexpr std::uint8_t kBandAttribute = 0x03;    // cyan on black
// The background is in the high half and the text colour in the low: 3 * 16 + 11 = 0x3B, from the
// 3 and 11 that EditUntilScriptEnds passes.
constexpr std::uint8_t kAnswerAttribute = 0x3B;  // light cyan on cyan

// Edits with the questionnaire's colours until Enter or Escape, or until the
// script runs out; in the latter case the screen shows the editor waiting.
bool EditUntilScriptEnds(ShortText& answer, int column, int row, int maxLength) {
    try {
        EditTextField(answer, std::uint8_t(column), std::uint8_t(row), 3, 11,
                      std::uint8_t(maxLength));
        return false;
    } catch (const headless::ScriptExhausted&) {
        return true;
    }
}

// Each cell of the field shows the answer's character over the field colour,
// or the shade where the answer does not reach.
void ExpectField(const HeadlessRun& run, int column, int row, int maxLength,
                 const std::string& answer) {
    const ScreenView screen = run.Screen();
    // Looks at the first maxLength cells alone, so a longer answer passes on its visible start;
    // KeyTable reads what lies beyond through afterField.
    for (int k = 0; k < maxLength; ++k) {
        const bool covered = k < int(answer.size());
        EXPECT_EQ(screen.Character(row, column + k), covered ? std::uint8_t(answer[k]) : kShade)
            << "cell " << k << screen.Dump();
        EXPECT_EQ(screen.Attribute(row, column + k), covered ? kAnswerAttribute : kBandAttribute)
            << "cell " << k;
    }
}

// The last members have defaults so that a plain row can stop at cursorColumn. A row that needs
// its own afterField must spell out column and cursorRow before it.
struct EditCase {
    const char* name;
    const char* initial;
    int maxLength;
    std::vector<ScriptPart> keys;
    const char* answer;
    int beeps;
    int cursorColumn;
    int column = 24;
    int cursorRow = 2;
    std::string afterField = " ";  // the cells right after the field
};

}  // namespace

// Typing appends until Left or Right is pressed, and from then on inserts at the cursor. After
// Home alone, text still grows at its end while the cursor moves one cell per character: "ab",
// Home, "cd" gives "abcd" with the cursor at 24 + 2 = 26, not 28.
TEST(TextField, KeyTable) {
    const ScriptPart ctrlA = pc::CharacterKey(1, 30);
    const ScriptPart altX = pc::ExtendedKey(45);  // its scan code is '-' if taken as a character
    const ScriptPart f10 = pc::ExtendedKey(pc::scan::F10);
    // Whether a full field refuses keys depends on the cursor. With "aaaaa" in 5 cells it stands
    // after the field, at 24 + 5 = 29, and even Left and Home are refused, while Backspace is
    // taken. With "abcde" reached by way of Home it stands at 25, so Right and an inserted X still
    // work and the answer grows to six characters.
    const EditCase cases[] = {
        {"typing fills the band from the left", "", 50, {Keys("My BBS")}, "My BBS", 0, 30},
        {"the digit zero enters as typed", "", 20, {Keys("555-0100")}, "555-0100", 0, 32},
        {"typing goes on from a given answer", "abc", 50, {Keys("de")}, "abcde", 0, 29},
        {"Home then typing still appends", "ab", 50, {Home, Keys("cd")}, "abcd", 0, 26},
        {"End after Home", "abc", 50, {Home, End}, "abc", 0, 27},
        {"Left at the first cell beeps and switches to insert", "xy", 50,
         {Home, Left, Keys("a")}, "axy", 1, 25},
        {"after Left a character goes in at the cursor", "abc", 50, {Left, Keys("X")}, "abXc", 0,
         27},
        {"after Right too", "abc", 50, {Home, Right, Keys("X")}, "aXbc", 0, 26},
        {"Right onto the end beeps once", "abc", 50, {Home, Right, Right, Right}, "abc", 1, 27},
        {"Right at the end beeps once more", "abc", 50, {Right}, "abc", 1, 27},
        {"Right past a full-length answer beeps twice", "abcd", 5,
         {Home, Keys("e"), Right, Right, Right, Right}, "abcde", 2, 29},
        {"Delete after the last character: nothing, no beep", "abc", 50, {Delete}, "abc", 0, 27},
        {"Delete takes the character at the cursor", "abc", 50, {Home, Delete}, "bc", 0, 24},
        {"Delete on an empty answer beeps", "", 50, {Delete}, "", 1, 24},
        {"Backspace at the first cell beeps", "abc", 50, {Home, Backspace}, "abc", 1, 24},
        {"Backspace takes the character before the cursor", "abcd", 50,
         {Left, Left, Backspace}, "acd", 0, 25},
        {"Backspace at the end", "abc", 50, {Backspace}, "ab", 0, 26},
        {"keys that do nothing, the cursor included", "abc", 50,
         {Home, F1, f10, PgUp, PgDn, Insert, Up, Down, Tab, ctrlA, altX}, "abc", 0, 24},
        {"a full field refuses everything else, an extended key whole", "aaaaa", 5,
         Spaced(300, {Keys("b"), Tab, Left, F1, Home, Keys("0")}), "aaaaa", 6, 29},
        {"keys typed ahead into a full field are one burst: one beep", "aaaaa", 5,
         {Keys("b"), Tab, Left, F1, Home, Keys("0")}, "aaaaa", 1, 29},
        {"a full field still takes Backspace", "aaaab", 5, {Keys("x"), Backspace}, "aaaa", 1, 28},
        {"a field of length 0", "", 0, Spaced(300, {Keys("a"), Left, Backspace, Keys("0")}), "", 4, 24},
        {"inserting into a full field writes past its end", "abcd", 5,
         {Home, Keys("e"), Right, Keys("X")}, "abXcde", 0, 27, 24, 2, "e "},
        {"an answer longer than the field shows clipped; a key beeps", "abcdefgh", 5,
         {Keys("x")}, "abcdefgh", 1, 29, 24, 2, "   "},
        {"then Backspace takes its last character and shows it all", "abcdefgh", 5, {Backspace},
         "abcdefg", 0, 31, 24, 2, "fg "},
        {"after a field ending at column 80 the cursor stays on the next row", "", 5,
         {Keys("abcde")}, "abcde", 0, 1, 76, 3, ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(c.keys);
        ShortText answer = c.initial;
        EXPECT_TRUE(EditUntilScriptEnds(answer, c.column, 2, c.maxLength));
        EXPECT_EQ(answer.Str(), c.answer);
        EXPECT_EQ(run.Beeps(), c.beeps);
        EXPECT_EQ(run.Screen().CursorColumn(), c.cursorColumn);
        EXPECT_EQ(run.Screen().CursorRow(), c.cursorRow);
        ExpectField(run, c.column, 2, c.maxLength, c.answer);
        // The length of afterField sets how many cells are read. "e " shows a sixth character
        // drawn outside a field of 5, three blanks show that "fgh" was clipped, and an empty
        // string reads nothing where the field ends at the screen's edge.
        EXPECT_EQ(run.Screen().Text(2, c.column + c.maxLength, int(c.afterField.size())),
                  c.afterField);
    }
}

TEST(TextField, EmptyFieldIsABandOfShadeWithTheCursorAtItsStart) {
    HeadlessRun run;
    ShortText answer;
    EXPECT_TRUE(EditUntilScriptEnds(answer, 24, 2, 50));
    ExpectField(run, 24, 2, 50, "");
    EXPECT_EQ(run.Screen().Character(2, 73), kShade);
    EXPECT_EQ(run.Screen().Character(2, 74), ' ');
    // The field covers columns 24 to 73. Column 74 still has the attribute 0x07, so neither the
    // shade nor the band's colour ran one cell too far.
    EXPECT_EQ(run.Screen().Attribute(2, 74), 0x07);
    EXPECT_EQ(run.Screen().CursorColumn(), 24);
    EXPECT_EQ(run.Screen().CursorRow(), 2);
}

TEST(TextField, EnterEndsOnTheNextRowInTheTextColourOnBlack) {
    HeadlessRun run({Keys("My BBS"), Enter, Keys("x")});
    ShortText answer;
    EXPECT_FALSE(EditUntilScriptEnds(answer, 24, 2, 50));
    EXPECT_EQ(answer.Str(), "My BBS");
    ExpectField(run, 24, 2, 50, "My BBS");
    EXPECT_EQ(run.Screen().CursorColumn(), 1);
    EXPECT_EQ(run.Screen().CursorRow(), 3);
    EXPECT_EQ(CurrentAttribute(), 0x0B);
    EXPECT_EQ(GetKey(), 'x') << "the key after Enter is left for the next reader";
}

TEST(TextField, EscapeWritesItsMessageBelowAndKeepsTheAnswer) {
    for (const char* typed : {"", "abc"}) {
        SCOPED_TRACE(typed);
        HeadlessRun run({Keys(typed), Escape});
        MoveCursor(1, 3);
        // The dots make the message's extent visible: its 19 characters replace the first 19, and
        // the three dots read after them show that the rest of the row is not cleared.
        WriteText("................................");
        ShortText answer;
        EXPECT_FALSE(EditUntilScriptEnds(answer, 24, 2, 50));
        EXPECT_EQ(answer.Str(), typed);
        EXPECT_EQ(run.Screen().Text(3, 1, 22), "You pressed escape!...");
        for (int column = 1; column <= 19; ++column)
            EXPECT_EQ(run.Screen().Attribute(3, column), 0x0B);
        EXPECT_EQ(run.Screen().CursorColumn(), 1);
        EXPECT_EQ(run.Screen().CursorRow(), 4);
        EXPECT_EQ(run.Beeps(), 0);
    }
}

TEST(TextField, AnswerNeverGrowsPast255Characters) {
    // In a field of 255 cells: with the answer full, a character appended after
    // Home is lost, and one inserted pushes the last character out.
    HeadlessRun run({Backspace, Home, Keys("yx"), Left, Keys("c")});
    // The cursor starts after a full field, where Backspace is taken; it removes the z. After
    // Home, y is appended as character 255 and x is lost, yet both move the cursor, to column 3.
    // Left goes back to column 2 and switches to inserting, so c becomes the second character and
    // pushes y out, leaving the cursor at column 3.
    ShortText answer(std::string(254, 'a') + "z");
    EXPECT_TRUE(EditUntilScriptEnds(answer, 1, 1, 255));
    EXPECT_EQ(answer.Str(), "ac" + std::string(253, 'a'));
    EXPECT_EQ(run.Beeps(), 0);
    EXPECT_EQ(run.Screen().Text(1, 1, 3), "aca");
    // 255 cells from column 1 fill three rows of 80 and 15 cells of the fourth, so column 15 holds
    // the last character and column 16 is untouched.
    EXPECT_EQ(run.Screen().Character(4, 15), 'a') << "the whole answer, over four rows";
    EXPECT_EQ(run.Screen().Character(4, 16), ' ');
    EXPECT_EQ(run.Screen().CursorColumn(), 3);
}

// An echo is shown at the moment the key is handled, whether the beam has
// passed the field's row in that frame or not yet reached it; and no frame
// ever shows the cursor ahead of or behind the text typed.
TEST(TextField, EchoShowsAtOnceWithItsCursor) {
    constexpr int kColumn = 24, kRow = 12;  // text row 11: scan lines 176 to 191
    auto at = [](int frame, int line) { return frame * pc::kTicksPerFrame + line * pc::kTicksPerLine; };
    struct Key {
        pc::Ticks at;
        char typed;
    };
    const Key keys[] = {{at(10, 100), 'a'}, {at(20, 300), 'b'}, {at(30, 430), 'c'}};  // before, after, in the blank
    std::vector<headless::ScriptEvent> script;
    // The events are built in ticks, not with At and its milliseconds, so that each key falls
    // exactly on the chosen scan line.
    for (const Key& key : keys) script.push_back({key.at, {pc::CharacterKey(std::uint8_t(key.typed)), false}});
    HeadlessRun run({ScriptPart(script)});
    ShortText answer;
    ASSERT_TRUE(EditUntilScriptEnds(answer, kColumn, kRow, 20));
    EXPECT_EQ(answer.Str(), "abc");

    // Counts how many letters of "abc" stand in the field from its first cell, 0 to 3, stopping at
    // the first cell that differs. This tells how far the typing had come in a given frame.
    auto typedShown = [](const pc::Frame& frame) {
        const ScreenView view(frame);
        int count = 0;
        while (count < 3 && view.Character(kRow, kColumn + count) == "abc"[count]) ++count;
        return count;
    };
    // Frames count rows and columns from 0, hence the - 1 on both. With "ab" shown the cursor must
    // be at 23 + 2 = 25; text and cursor updated at different moments would leave a frame that
    // breaks this.
    for (const pc::Frame& frame : run.Frames()) {
        ASSERT_EQ(frame.cursorRow, kRow - 1) << "frame " << frame.number;
        EXPECT_EQ(frame.cursorColumn, kColumn - 1 + typedShown(frame)) << "frame " << frame.number;
    }
    for (int k = 0; k < 3; ++k) {
        const auto echo = std::find_if(run.Frames().begin(), run.Frames().end(),
                                       [&](const pc::Frame& frame) { return typedShown(frame) == k + 1; });
        ASSERT_NE(echo, run.Frames().end()) << keys[k].typed;
        EXPECT_EQ(echo->time, keys[k].at) << keys[k].typed << " is shown as it is handled";
    }
}
