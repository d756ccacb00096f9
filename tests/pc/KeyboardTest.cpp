#include <gtest/gtest.h>

#include "pc/Interrupts.h"
#include "pc/ProgramHalt.h"
#include "screen/Console.h"
#include "tests/support/HeadlessRun.h"

TEST(Keyboard, ExtendedKeysGiveZeroThenTheirScanCode) {
    HeadlessRun run({pc::key::Up, Keys("a"), pc::key::F1, pc::key::Enter});
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(GetKey(), 0);
    EXPECT_TRUE(KeyWaiting()) << "the held-back scan code counts as waiting";
    EXPECT_EQ(GetKey(), pc::scan::Up);
    EXPECT_EQ(GetKey(), 'a');
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(GetKey(), pc::scan::F1);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_TRUE(KeyWaiting()) << "KeyWaiting takes nothing";
    EXPECT_EQ(GetKey(), 13);
}

TEST(Keyboard, KeyReadWaitsInVirtualTimeUntilTheKeyComes) {
    HeadlessRun run({At(500, Keys("x"))});
    EXPECT_FALSE(KeyWaiting());
    EXPECT_EQ(GetKey(), 'x');
    EXPECT_GE(run.NowMs(), 500.0);
    EXPECT_LT(run.NowMs(), 500.01);
    EXPECT_GE(run.Host().FrameCount(), 35u) << "frames keep coming while the read waits";
}

TEST(Keyboard, AKeyReadWithNoScriptLeftFailsTheTestInsteadOfHanging) {
    HeadlessRun run;
    EXPECT_THROW(GetKey(), headless::ScriptExhausted);
}

TEST(Keyboard, BufferKeepsAPastedLineAndRefusesBeyondItsSize) {
    HeadlessRun run;
    for (std::size_t i = 0; i < pc::Machine::kKeyboardCapacity; ++i)
        EXPECT_TRUE(run.Machine().PushKey(pc::CharacterKey('k')));
    EXPECT_FALSE(run.Machine().PushKey(pc::CharacterKey('z')));
    EXPECT_EQ(run.Host().Bells(), 1);
}

TEST(Keyboard, KeysWaitWhileInterruptsAreOff) {
    HeadlessRun run({At(5, Keys("q"))});
    pc::DisableInterrupts();
    run.Machine().DelayMs(10);
    EXPECT_FALSE(run.Machine().KeyAvailable());
    pc::EnableInterrupts();
    EXPECT_TRUE(run.Machine().KeyAvailable());
}

TEST(CtrlBreak, AtAKeyReadDiscardsKeysWritesCaretCAndHalts) {
    HeadlessRun run({Keys("abc"), Break()});
    MoveCursor(1, 5);
    try {
        GetKey();
        FAIL() << "no halt";
    } catch (const pc::ProgramHalt& halt) {
        EXPECT_EQ(halt.ExitStatus(), 255);
        EXPECT_EQ(halt.Report(), "^C\r\n");
    }
    EXPECT_EQ(run.Screen().Text(5, 1, 2), "^C");
    EXPECT_EQ(run.Screen().CursorRow(), 6);
    EXPECT_FALSE(run.Machine().KeyAvailable());
}

TEST(CtrlBreak, WhileAReadWaitsAndAtAConsoleWrite) {
    {
        HeadlessRun run({At(200, Break())});
        EXPECT_THROW(GetKey(), pc::ProgramHalt);
        EXPECT_NEAR(run.NowMs(), 200.0, 1.0);
    }
    {
        HeadlessRun run({At(10, Break())});
        WriteChar('a');
        DelayMs(20);
        try {
            WriteChar('b');
            FAIL() << "no halt";
        } catch (const pc::ProgramHalt& halt) {
            EXPECT_EQ(halt.ExitStatus(), 255);
        }
        EXPECT_EQ(run.Screen().Text(1, 1, 3), "a^C");
    }
}
