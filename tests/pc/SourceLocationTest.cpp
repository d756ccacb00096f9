/*
 * Checks that a source location taken as a default argument is the caller's, and that a runtime
 * error's report names the place that halted.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pc/ProgramHalt.h"
#include "pc/SourceLocation.h"

namespace {

pc::SourceLocation CalledFrom(pc::SourceLocation where = pc::SourceLocation::current()) {
    return where;
}

}  // namespace

// Both compilers must fill a default argument in at the call, not at the declaration.
TEST(SourceLocation, ADefaultArgumentNamesTheCaller) {
    const pc::SourceLocation where = CalledFrom();
    // Must stay directly below the call, as the expected line is counted back from here.
    const unsigned line = __LINE__ - 1;
    EXPECT_EQ(where.line(), line);
    EXPECT_TRUE(std::string_view(where.file_name()).ends_with("tests/pc/SourceLocationTest.cpp"))
        << where.file_name();
}

TEST(SourceLocation, ARuntimeErrorNamesTheLineThatHalted) {
    try {
        pc::HaltWithRuntimeError(5);
    } catch (const pc::ProgramHalt& halt) {
        // Two lines back is the halting call; a line added between them breaks the count.
        const unsigned line = __LINE__ - 2;
        EXPECT_EQ(halt.Report(), "Runtime error 005 at pc/SourceLocationTest.cpp:" +
                                     std::to_string(line) + ".\r\n");
        return;
    }
    FAIL() << "no halt";
}
