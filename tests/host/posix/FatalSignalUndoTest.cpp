/*
 * Exercises the process-wide list of steps that a fatal signal's handler runs, by calling
 * RunFatalSignalUndo directly instead of raising a signal. Running the list also empties it, which
 * lets the second test start with all its room.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/posix/FatalSignalUndo.h"
#include "tests/support/ScratchDirectory.h"

namespace {

// Global because the undo steps are plain functions; the order of the letters records the order of
// the calls.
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
    static const char c = 'c';
    const posix::UndoStep a = posix::UndoOnFatalSignal(UndoA);
    const posix::UndoStep withContext = posix::UndoOnFatalSignal(UndoWith, &c);
    const posix::UndoStep file = posix::RemoveOnFatalSignal("unfinished");
    const posix::UndoStep forgotten = posix::RemoveOnFatalSignal("finished");
    const posix::UndoStep b = posix::UndoOnFatalSignal(UndoB);
    for (posix::UndoStep step : {a, withContext, file, forgotten, b}) ASSERT_NE(step, posix::kNoUndo);
    posix::ForgetUndo(forgotten);

    posix::RunFatalSignalUndo();
    // The file's removal ran between c and b but adds no letter.
    EXPECT_EQ(gDone, "acb");
    EXPECT_FALSE(std::filesystem::exists("unfinished"));
    EXPECT_TRUE(std::filesystem::exists("finished")) << "forgotten once finished";
    posix::RunFatalSignalUndo();
    EXPECT_EQ(gDone, "acb") << "each once";
}

// No room left, or a path too long to keep: left to the normal ways out.
TEST(FatalSignalUndo, WhatCannotBeKeptIsNotRegistered) {
    EXPECT_EQ(posix::RemoveOnFatalSignal(std::string(5000, 'x').c_str()), posix::kNoUndo);
    std::vector<posix::UndoStep> steps;
    // Registers until refused, which finds the capacity without naming it.
    for (posix::UndoStep step; (step = posix::UndoOnFatalSignal(UndoA)) != posix::kNoUndo;) steps.push_back(step);
    EXPECT_GE(steps.size(), 4u) << "room for the terminal, a file and its copy, and more";
    posix::ForgetUndo(steps.back());
    EXPECT_NE(posix::UndoOnFatalSignal(UndoB), posix::kNoUndo) << "a forgotten step's room is free again";
    gDone.clear();
    posix::RunFatalSignalUndo();
    // With room for four, one forgotten and refilled, this is "aaab".
    EXPECT_EQ(gDone, std::string(steps.size() - 1, 'a') + "b");
}
