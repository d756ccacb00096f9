#include <gtest/gtest.h>

#include "app/ProgramSequence.h"
#include "tests/support/HeadlessRun.h"

TEST(ProgramRun, EndsWithTheCursorVisibleAndStatusZero) {
    HeadlessRun run({Keys("x")});  // the credits end at a waiting key
    run.Machine().Cursor().shape = 0x0007;
    EXPECT_EQ(run.RunProgramToEnd(), 0);
    EXPECT_EQ(run.Screen().CursorShape(), 0x0506);
    EXPECT_EQ(run.HaltReport(), "");
    EXPECT_TRUE(run.Machine().KeyAvailable()) << "the key that ended the credits is left waiting";
}
