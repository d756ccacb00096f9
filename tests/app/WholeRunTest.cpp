#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "screen/Console.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(SMIAPP_SOURCE_DIR) / "tests/app/fixtures";

}  // namespace

// From the first screen to exit, as an applicant types it: every question
// answered, then, after reading the instructions for a while, a key.
TEST(WholeRun, TypicalAnswersGiveTheReport) {
    std::vector<ScriptPart> keys = {Keys("123456")};  // the logo, the about page, four rules screens
    for (const ScriptPart& part : QuestionnaireKeys()) keys.push_back(part);
    keys.push_back(At(30000, Keys(" ")));  // the sending instructions
    keys.push_back(At(35000, Keys("x")));  // the credits
    HeadlessRun run(keys);

    const auto wallStart = std::chrono::steady_clock::now();
    EXPECT_EQ(run.RunProgramToEnd(), 0) << run.HaltReport();
    const auto wall = std::chrono::steady_clock::now() - wallStart;

    const std::map<std::string, std::string> expected = {
        {"My_BBS.APP", ReadWholeFile(kFixtures / "typical-run.APP.expected")}};
    EXPECT_EQ(run.Disk().Files(), expected);
    EXPECT_EQ(run.HaltReport(), "");
    const std::string instructions = "send My_BBS.APP to Ochre Vex on Tarnished Hollow by either";
    EXPECT_TRUE(std::any_of(run.Frames().begin(), run.Frames().end(), [&](const pc::Frame& frame) {
        return ScreenView(frame).RowTrimmed(2) == instructions;
    }));
    EXPECT_EQ(run.Screen().CursorShape(), 0x0506);
    EXPECT_TRUE(KeyWaiting()) << "the key that ends the credits is left for whoever reads next";

    RecordProperty("virtual_ms", std::to_string(run.NowMs()));
    RecordProperty("wall_ms",
                   std::to_string(std::chrono::duration<double, std::milli>(wall).count()));
}
