#include <gtest/gtest.h>

#include "app/ProgramSequence.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/HeadlessRun.h"

TEST(ProgramRun, EndsWithTheCursorVisibleAndStatusZero) {
    std::vector<ScriptPart> keys = {Keys("123456")};  // the logo, the about page, four rules screens
    for (const ScriptPart& part : QuestionnaireKeys()) keys.push_back(part);
    keys.push_back(Keys("k"));  // the sending instructions
    keys.push_back(Keys("x"));  // the credits end at a waiting key
    HeadlessRun run(keys);
    run.Machine().Cursor().shape = 0x0007;
    EXPECT_EQ(run.RunProgramToEnd(), 0);
    EXPECT_EQ(run.Screen().CursorShape(), 0x0506);
    EXPECT_EQ(run.HaltReport(), "");
    EXPECT_TRUE(run.Machine().KeyAvailable()) << "the key that ended the credits is left waiting";
}
