#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/ApplicationForm.h"
#include "content/CreditsText.h"
#include "palette/Dac.h"
#include "host/headless/MemoryDisk.h"
#include "screen/Console.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/ScratchDirectory.h"

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(SMIAPP_SOURCE_DIR) / "tests/app/fixtures";

std::vector<ScriptPart> WholeRunKeys(std::vector<ScriptPart> opening, std::vector<ScriptPart> questionnaire,
                            std::vector<ScriptPart> closing) {
    std::vector<ScriptPart> keys = std::move(opening);
    keys.insert(keys.end(), questionnaire.begin(), questionnaire.end());
    keys.insert(keys.end(), closing.begin(), closing.end());
    return keys;
}

bool ShowsCredits(const pc::Frame& frame) {
    return ScreenView(frame).RowTrimmed(5) == CreditsText[4].Str();
}

std::size_t CreditsFrames(const HeadlessRun& run) {
    return std::size_t(std::count_if(run.Frames().begin(), run.Frames().end(), ShowsCredits));
}

}  // namespace

// A key that gives two values ends a pause with its 0 and leaves its scan code
// for whatever reads next: at the last rules screen that is the first field.
TEST(ProgramSequence, ScanCodeLeftByTheLastRulesScreenIsTheFirstKeystrokeOfTheForm) {
    HeadlessRun run(WholeRunKeys({Keys("12345"), pc::key::Up}, QuestionnaireKeys(), {Keys("kx")}));
    ASSERT_EQ(run.RunProgramToEnd(), 0) << run.HaltReport();
    EXPECT_EQ(ApplicationForm.BbsName.Str(), "HMy BBS") << "Up is 0 then 72, the letter H";
    EXPECT_EQ(run.Disk().Files().count("HMy_BBS.APP"), 1u);
}

// Pressed at the sending instructions, the scan code is already waiting when
// the credits start, so they end at once, and it is still waiting when the
// program ends.
TEST(ProgramSequence, ScanCodeLeftAtTheInstructionsIsStillWaitingAtTheEnd) {
    HeadlessRun run(WholeRunKeys({Keys("123456")}, QuestionnaireKeys(), {At(40'000, pc::key::Right)}));
    ASSERT_EQ(run.RunProgramToEnd(), 0) << run.HaltReport();
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(GetKey(), pc::scan::Right);
    EXPECT_EQ(run.Disk().Files().count("My_BBS.APP"), 1u);
}

// From the last rules screen until the credits the palette stays at the saved
// one: the form screens, the instructions and the report never fade.
TEST(ProgramSequence, NoFadeBetweenTheRulesAndTheCredits) {
    std::vector<ScriptPart> form = QuestionnaireKeys();
    for (auto& part : form)
        for (auto& event : part.events) event.at = pc::Milliseconds(40'000);
    HeadlessRun run(WholeRunKeys({Keys("123456")}, form, {At(45'000, Keys("k")), At(50'000, Keys("x"))}));
    ASSERT_EQ(run.RunProgramToEnd(), 0) << run.HaltReport();

    std::array<pc::Rgb, 16> saved;
    for (int c = 0; c < 16; ++c)
        saved[c] = pc::ToRgb({SavedPalette[pc::Vga::DacIndexOfTextColour(c)].red,
                              SavedPalette[pc::Vga::DacIndexOfTextColour(c)].green,
                              SavedPalette[pc::Vga::DacIndexOfTextColour(c)].blue});
    std::size_t checked = 0;
    bool instructionsShown = false;
    for (const pc::Frame& frame : run.Frames()) {
        if (frame.time < pc::Milliseconds(40'000)) continue;
        const bool instructions = ScreenView(frame).Text(2, 1, 5) == "send ";
        if (instructionsShown && !instructions) break;  // the credits begin
        instructionsShown = instructions;
        for (int row = 0; row < pc::kScreenRows; ++row)
            ASSERT_EQ(frame.rowColours[row], saved) << "frame " << frame.number << " row " << row + 1;
        ++checked;
    }
    EXPECT_TRUE(instructionsShown);
    EXPECT_GT(checked, 300u) << "five seconds of frames";
}

TEST(ProgramSequence, CtrlBreakInTheFormStopsWithStatus255AndNoReport) {
    HeadlessRun run({Keys("123456"), Keys("My B"), At(30'000, Break())});
    EXPECT_EQ(run.RunProgramToEnd(), 255);
    EXPECT_EQ(run.HaltReport(), "^C\r\n");
    EXPECT_TRUE(run.Disk().Files().empty());
    EXPECT_EQ(run.Disk().Unfinished(), 0u);
    EXPECT_EQ(CreditsFrames(run), 0u);
}

// A report that cannot be written stops the run at once with the host's error
// number; the instructions stay on screen and the credits never come.
TEST(ProgramSequence, AFailedReportStopsTheRunWithTheErrorCode) {
    const int expected = EROFS;
    HeadlessRun run(WholeRunKeys({Keys("123456")}, QuestionnaireKeys(), {Keys("kx")}));
    run.Disk().Refuse(headless::MemoryDisk::Step::Create, expected);
    EXPECT_EQ(run.RunProgramToEnd(), expected);
    char code[4];
    std::snprintf(code, sizeof code, "%03d", expected);
    EXPECT_TRUE(run.HaltReport().starts_with(std::string("Runtime error ") + code + " at "))
        << run.HaltReport();
    EXPECT_TRUE(run.HaltReport().ends_with(".\r\n"));
    EXPECT_EQ(run.Screen().Text(2, 1, 5), "send ") << "the instructions stay on screen";
    EXPECT_EQ(CreditsFrames(run), 0u);
    EXPECT_TRUE(run.Disk().Files().empty());
    EXPECT_EQ(run.Disk().Copies().size(), 1u) << run.HaltReport();
}

// Once every answer is in, the report is not lost to an input that ends (a
// hang-up, a closed window); a Ctrl-C is the user's choice and leaves none,
// and before the last answer there is no report to write.
TEST(ProgramSequence, AnInputThatEndsAtTheSendingInstructionsStillGivesTheReport) {
    const std::string written = "wrote My_BBS.APP (48 lines, code page 437, CR LF)";
    struct Case {
        const char* name;
        std::vector<ScriptPart> questionnaire;
        std::vector<ScriptPart> closing;
        bool reportWritten;
        std::string notice;
    };
    const std::vector<ScriptPart> wholeForm = QuestionnaireKeys();
    const std::vector<ScriptPart> halfTheForm(wholeForm.begin(), wholeForm.begin() + 3);
    const Case cases[] = {
        {"the input ends at the instructions", QuestionnaireKeys(), {At(45'000, EndOfInput())}, true,
         "the input ended at the sending instructions; " + written},
        {"the input ends as the key comes", QuestionnaireKeys(), {At(45'000, Keys("k")), At(45'000, EndOfInput())},
         true,
         "the input ended at the sending instructions; " + written},
        {"Ctrl-C at the instructions", QuestionnaireKeys(), {At(45'000, Break())}, false, ""},
        {"the input ends in the form", halfTheForm, {At(45'000, EndOfInput())}, false, ""},
        {"the input ends in the credits", QuestionnaireKeys(), {Keys("k"), At(45'000, EndOfInput())}, true, ""},
    };
    ForEachCase(cases, [&](const Case& c) {
        HeadlessRun run(WholeRunKeys({Keys("123456")}, c.questionnaire, c.closing));
        EXPECT_EQ(run.RunProgramToEnd(), 255);
        EXPECT_EQ(run.HaltReport(), "^C\r\n");
        EXPECT_EQ(run.HaltNotice(), c.notice);
        using Files = std::map<std::string, std::string>;
        const Files report = {{"My_BBS.APP", ReadWholeFile(kFixtures / "typical-run.APP.expected")}};
        EXPECT_EQ(run.Disk().Files(), c.reportWritten ? report : Files{});
        EXPECT_EQ(run.Disk().Unfinished(), 0u);
        EXPECT_FALSE(run.Disk().KeptOnSuddenEnd().has_value()) << "kept only while the instructions wait";
    });
}
