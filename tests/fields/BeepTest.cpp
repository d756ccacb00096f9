#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/Beep.h"
#include "fields/TextField.h"
#include "screen/Console.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"

TEST(Beep, SoundsThreeHundredHertzForTwoHundredMilliseconds) {
    HeadlessRun run({At(50, Keys("k"))});
    const pc::Ticks start = run.Now();
    Beep();
    EXPECT_EQ(run.Now() - start, pc::Milliseconds(200));
    ASSERT_EQ(run.Host().Tones().size(), 2u);
    EXPECT_EQ(run.Host().Tones()[0].at, start);
    EXPECT_EQ(run.Host().Tones()[0].hz, 300);
    EXPECT_EQ(run.Host().Tones()[1].at, start + pc::Milliseconds(200));
    EXPECT_EQ(run.Host().Tones()[1].hz, 0);
    EXPECT_EQ(GetKey(), 'k') << "the key typed during the tone waits in the buffer";
}

TEST(Beep, KeysTypedDuringARefusalAreTakenAfterIt) {
    HeadlessRun run({Keys("x"), At(100, pc::key::Backspace), At(150, Keys("y"))});
    ShortText answer = "abc";
    EXPECT_THROW(EditTextField(answer, 10, 5, 3, 11, 3), headless::ScriptExhausted);
    EXPECT_EQ(answer.Str(), "aby") << "neither key lost";
    EXPECT_EQ(run.Beeps(), 1);
    EXPECT_EQ(run.Host().Tones().back().at, pc::Milliseconds(200));
}

// Keys already waiting when a refusal ends are one burst with it, and so are
// the keys after them until the program has to wait for one: a burst costs
// one beep. A key typed after the program has caught up beeps again.
TEST(Beep, ABurstOfRefusedKeysBeepsOnce) {
    using pc::key::Backspace;
    using pc::key::Left;
    using pc::key::Right;
    const struct {
        const char* name;
        std::vector<ScriptPart> keys;
        const char* answer;
        int beeps;
    } cases[] = {
        {"typed ahead", {Keys("xyz")}, "abc", 1},
        {"typed while the beep sounds", {Keys("x"), At(100, Keys("y")), At(199, Keys("z"))}, "abc", 1},
        {"each typed after the beep before has ended", Spaced(250, {Keys("x"), Keys("y"), Keys("z")}), "abc", 3},
        {"a burst, then a key once the program has caught up", {Keys("xy"), At(500, Keys("z"))}, "abc", 2},
        {"keys the field takes end no burst", {Keys("x"), Backspace, Keys("d"), Keys("y")}, "abd", 1},
        // The burst's last keys were taken and the buffer ran dry: the next
        // refused key is a new burst, however the refusals before it ended.
        {"after the burst was taken, a later key beeps", {Keys("x"), Backspace, Keys("d"), At(500, Keys("e"))},
         "abd", 2},
        // Right onto the cell after a full answer is refused twice: both
        // beeps sound for a key of its own, neither within a burst.
        {"Right on a full answer within a burst", {Keys("x"), Backspace, Left, Keys("c"), Right}, "acb", 1},
        {"Right on a full answer after a burst", Spaced(500, {Keys("x"), Backspace, Left, Keys("c"), Right}),
         "acb", 3},
    };
    ForEachCase(cases, [](const auto& c) {
        HeadlessRun run(c.keys);
        ShortText answer = "abc";
        EXPECT_THROW(EditTextField(answer, 10, 5, 3, 11, 3), headless::ScriptExhausted);
        EXPECT_EQ(answer.Str(), c.answer);
        EXPECT_EQ(run.Beeps(), c.beeps);
    });
}

// A key held down on a full field repeats every 30 ms: the first beeps, and
// the repeats are the same burst however long it is held. The field stays
// within a beep of the keyboard, and Enter ends it on time.
TEST(Beep, AKeyHeldOnAFullFieldBeepsOnceAndLagsNoMoreThanABeep) {
    constexpr int kRepeats = 200;  // six seconds of repeats
    constexpr double kEnterAt = 30.0 * kRepeats;
    std::vector<ScriptPart> script;
    for (int i = 0; i < kRepeats; ++i) script.push_back(At(30.0 * i, Keys("x")));
    script.push_back(At(kEnterAt, pc::key::Enter));
    HeadlessRun run(script);
    ShortText answer(std::string(50, 'a'));
    EditTextField(answer, 24, 2, 3, 11, 50);
    EXPECT_EQ(answer.Str(), std::string(50, 'a'));
    EXPECT_LE(run.NowMs() - kEnterAt, 200) << "Enter taken within a beep of its coming";
    EXPECT_EQ(run.Beeps(), 1);
}

// A pasted text comes as the terminal reads it, a buffer full at a time; the
// program may take each piece before the next comes. However the pieces fall,
// a paste into a full field is one burst, and so one beep; a key typed once
// the paste is over beeps again.
TEST(Beep, APasteIntoAFullFieldBeepsOnce) {
    constexpr int kCharacters = 100'000, kPiece = 4096;
    const struct {
        const char* name;
        double firstAt, gap;  // when the pieces come, in milliseconds
    } cases[] = {
        {"each piece after the program took the one before", 0, 60},
        {"pieces while the first refusal sounds, then after", 150, 40},
        {"all at once", 0, 0},
    };
    ForEachCase(cases, [&](const auto& c) {
        std::vector<ScriptPart> script;
        int piece = 0;
        for (int sent = 0; sent < kCharacters; sent += kPiece, ++piece)
            script.push_back(At(c.firstAt + c.gap * piece, Keys(std::string(std::min(kPiece, kCharacters - sent), 'x'))));
        const double pasteEnds = c.firstAt + c.gap * (piece - 1);
        script.push_back(At(pasteEnds + 1000, Keys("y")));
        script.push_back(At(pasteEnds + 1500, pc::key::Enter));
        HeadlessRun run(script);
        ShortText answer(std::string(50, 'a'));
        EditTextField(answer, 24, 2, 3, 11, 50);
        EXPECT_EQ(answer.Str(), std::string(50, 'a'));
        EXPECT_EQ(run.Beeps(), 2) << "the paste's, and the key's after it";
    });
}
