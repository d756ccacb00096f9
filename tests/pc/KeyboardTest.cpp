/*
 * Checks the emulated PC's keyboard from both ends: the program's reads through GetKey, and the
 * machine's buffer, which PushKey fills and TakeKey empties. The tests run on a HeadlessRun, whose
 * script says at what virtual time keys and breaks arrive. The buffer tests push keys straight
 * into the machine and count the host's bells. The break tests expect a read, a write or a second
 * break to end the program with status 255 and ^C.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/Interrupts.h"
#include "pc/ProgramHalt.h"
#include "screen/Console.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"

TEST(Keyboard, ExtendedKeysGiveZeroThenTheirScanCode) {
    // Four keys make six reads: 0 and the scan code for Up, 'a', 0 and the scan code for F1, then
    // 13 for Enter.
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
    // The read must end as the key lands, within 10 microseconds, not at the next frame.
    EXPECT_LT(run.NowMs(), 500.01);
    // A frame lasts about 14.268 ms, so 500 ms hold 35 whole frames.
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

// Keys lost to a full buffer are one burst until the program has taken every
// key that was kept: the bell rings once for the burst, not once a key.
TEST(Keyboard, AFullBufferRingsTheBellOncePerBurst) {
    HeadlessRun run;
    pc::Machine& machine = run.Machine();
    // Stops at the first refused push, so that push is already a lost key and rings the bell; the
    // refusals after it add none.
    auto fill = [&] {
        while (machine.PushKey(pc::CharacterKey('k'))) {
        }
    };
    fill();
    EXPECT_FALSE(machine.PushKey(pc::CharacterKey('z')));
    EXPECT_FALSE(machine.PushKey(pc::CharacterKey('z')));
    EXPECT_EQ(run.Host().Bells(), 1);

    // Frees one place only. 'y' fills it and 'z' is lost, but older keys are still unread, so the
    // burst goes on.
    machine.TakeKey();
    EXPECT_TRUE(machine.PushKey(pc::CharacterKey('y'))) << "the place taken is free again";
    EXPECT_FALSE(machine.PushKey(pc::CharacterKey('z')));
    EXPECT_EQ(run.Host().Bells(), 1) << "the program has not caught up: the same burst";

    while (machine.KeyAvailable()) machine.TakeKey();
    fill();
    EXPECT_FALSE(machine.PushKey(pc::CharacterKey('z')));
    EXPECT_EQ(run.Host().Bells(), 2) << "a burst after the buffer ran dry";

    machine.DiscardKeys();
    fill();
    EXPECT_FALSE(machine.PushKey(pc::CharacterKey('z')));
    EXPECT_EQ(run.Host().Bells(), 3) << "keys thrown away by a break end a burst too";
}

TEST(Keyboard, APasteLongerThanTheBufferRingsOnce) {
    // All the keys fall due at 20 ms, inside the delay, when nothing reads them; what exceeds the
    // buffer is lost in one burst.
    HeadlessRun run({At(20, Keys(std::string(10'000, 'p')))});
    DelayMs(30);
    EXPECT_EQ(run.Host().Bells(), 1);
    std::size_t kept = 0;
    for (; run.Machine().KeyAvailable(); ++kept) run.Machine().TakeKey();
    EXPECT_EQ(kept, pc::Machine::kKeyboardCapacity);
}

TEST(Keyboard, KeysWaitWhileInterruptsAreOff) {
    HeadlessRun run({At(5, Keys("q"))});
    pc::DisableInterrupts();
    run.Machine().DelayMs(10);
    EXPECT_FALSE(run.Machine().KeyAvailable());
    // No virtual time passes between this call and the check, so enabling interrupts must itself
    // bring in the key held since 5 ms.
    pc::EnableInterrupts();
    EXPECT_TRUE(run.Machine().KeyAvailable());
}

TEST(CtrlBreak, AtAKeyReadDiscardsKeysWritesCaretCAndHalts) {
    // The break comes behind three unread keys, yet GetKey must halt rather than return 'a'.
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
    // The report's line end moves the cursor from row 5 to row 6.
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
        // The break at 10 ms falls inside this delay, which runs on; the next write halts before
        // 'b' reaches the screen.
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

// A break is seen when the program next reads a key or writes, so one during a
// fade waits for the fade to end. One more while the first still waits is the
// user insisting: the program halts at once, wherever it is.
TEST(CtrlBreak, DuringAFadeASecondBreakHaltsAtOnce) {
    struct Case {
        const char* name;
        std::vector<double> breaks;  // ms of virtual time, all within the logo's fade-in
        // Where this is false, breaks needs at least two entries, since the check below reads
        // breaks[1].
        bool fadeEnds;
    } cases[] = {
        {"one break waits for the fade", {100}, true},
        {"a second one halts", {100, 300}, false},
        {"two in one go halt", {100, 100}, false},
        {"a third changes nothing", {100, 300, 400}, false},
    };
    ForEachCase(cases, [](const Case& c) {
        std::vector<ScriptPart> script;
        for (double at : c.breaks) script.push_back(At(at, Break()));
        HeadlessRun run(script);
        EXPECT_EQ(run.RunProgramToEnd(), 255);
        EXPECT_EQ(run.HaltReport(), "^C\r\n");
        EXPECT_TRUE(run.Disk().Files().empty());
        if (c.fadeEnds) {
            EXPECT_EQ(run.Dac(), pc::DefaultTextModeDac()) << "the logo fully faded in";
            EXPECT_GT(run.NowMs(), c.breaks.back());
        } else {
            EXPECT_NE(run.Dac(), pc::DefaultTextModeDac()) << "the fade cut short";
            // Compared exactly: with breaks at 100, 300 and 400 the run stops at 300, so the third
            // is never reached.
            EXPECT_EQ(run.NowMs(), c.breaks[1]) << "halted as the second break came";
        }
    });
}
