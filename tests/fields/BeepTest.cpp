#include <gtest/gtest.h>

#include "fields/Beep.h"
#include "fields/TextField.h"
#include "screen/Console.h"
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
