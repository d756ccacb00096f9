#include <gtest/gtest.h>

#include "app/ProgramSequence.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/HeadlessRun.h"

TEST(ProgramRun, EndsWithTheCursorVisibleAndStatusZero) {
    HeadlessRun run(QuestionnaireKeys());
    run.Machine().Cursor().shape = 0x0007;
    EXPECT_EQ(run.RunProgramToEnd(), 0);
    EXPECT_EQ(run.Screen().CursorShape(), 0x0506);
    EXPECT_EQ(run.HaltReport(), "");
}
