/*
 * Checks the undo steps that a fatal signal runs, by calling the runner directly instead of
 * raising a signal. The letter steps append to one shared string, so its text shows both the order
 * and the number of calls, while file steps are judged by what is left in a scratch directory.
 * Registration is process-wide, so each test ends with a run that uses up its steps and leaves
 * room for the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/common/FatalSignalUndo.h"
#include "tests/support/ScratchDirectory.h"

namespace {

std::string gDone;
void UndoA() noexcept { gDone += 'a'; }
void UndoB() noexcept { gDone += 'b'; }
void UndoWith(const void* letter) noexcept { gDone += *static_cast<const char*>(letter); }

}  // namespace

// What a fatal signal's handler runs: what is registered, in order, once.
TEST(FatalSignalUndo, RunsWhatIsRegisteredInOrderOnce) {
    ScratchDirectory scratch;
    WriteWholeFile("unfinished", "half");
    WriteWholeFile("finished", "whole");
    gDone.clear();
    // Static because the step is handed only an address, which must still be good whenever the
    // step runs.
    static const char c = 'c';
    const common::UndoStep a = common::UndoOnFatalSignal(UndoA);
    const common::UndoStep withContext = common::UndoOnFatalSignal(UndoWith, &c);
    const common::UndoStep file = common::RemoveOnFatalSignal("unfinished");
    const common::UndoStep forgotten = common::RemoveOnFatalSignal("finished");
    const common::UndoStep b = common::UndoOnFatalSignal(UndoB);
    for (common::UndoStep step : {a, withContext, file, forgotten, b}) ASSERT_NE(step, common::kNoUndo);
    common::ForgetUndo(forgotten);

    common::RunFatalSignalUndo();
    EXPECT_EQ(gDone, "acb");
    EXPECT_FALSE(std::filesystem::exists("unfinished"));
    EXPECT_TRUE(std::filesystem::exists("finished")) << "forgotten once finished";
    common::RunFatalSignalUndo();
    EXPECT_EQ(gDone, "acb") << "each once";
}

// No room left, or a path too long to keep: left to the normal ways out.
TEST(FatalSignalUndo, WhatCannotBeKeptIsNotRegistered) {
    EXPECT_EQ(common::RemoveOnFatalSignal(std::string(5000, 'x').c_str()), common::kNoUndo);
    std::vector<common::UndoStep> steps;
    // Registers until the first refusal, so the registry is full and its capacity need not be
    // known here.
    for (common::UndoStep step; (step = common::UndoOnFatalSignal(UndoA)) != common::kNoUndo;) steps.push_back(step);
    EXPECT_GE(steps.size(), 4u) << "room for the terminal, a file and its copy, and more";
    common::ForgetUndo(steps.back());
    EXPECT_NE(common::UndoOnFatalSignal(UndoB), common::kNoUndo) << "a forgotten step's room is free again";
    gDone.clear();
    common::RunFatalSignalUndo();
    // The forgotten step was the last, so with four registered the run gives "aaab".
    EXPECT_EQ(gDone, std::string(steps.size() - 1, 'a') + "b");
}
