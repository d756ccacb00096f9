// The file service on a disk that refuses one step: the checks, the halt and
// its notice, whatever the host's disk is.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "host/headless/MemoryDisk.h"
#include "pc/OutputFile.h"
#include "pc/ProgramHalt.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"

namespace {

using Step = headless::MemoryDisk::Step;

// Holds what the test needs from the exception after the catch block has ended. The zero status
// fails the later check if no halt came.
struct Halt {
    int status = 0;
    std::string report;
    std::string notice;
};

}  // namespace

// Kept in this order: the file, a copy the disk saves, standard output.
TEST(OutputFile, AFailedStepHaltsAtTheCallerWithTheDisksErrorAndKeepsTheContents) {
    struct Case {
        const char* name;
        Step failing;
        bool withContents;
        int copyError;  // SaveCopy refused with it, or 0
        // A format string: its %s takes the system's text for ENOSPC, which can differ between
        // platforms.
        const char* notice;
        const char* report;
        bool printed;  // the readable form is the halt's last copy
    } cases[] = {
        {"create", Step::Create, true, 0, "cannot write X.APP: %s; saved it as saved/X.APP instead",
         "Runtime error 028 at app/Writer.cpp:10.\r\n", false},
        {"write", Step::Write, true, 0, "cannot write X.APP: %s; saved it as saved/X.APP instead",
         "Runtime error 028 at app/Writer.cpp:11.\r\n", false},
        {"commit", Step::Commit, true, 0, "cannot write X.APP: %s; saved it as saved/X.APP instead",
         "Runtime error 028 at app/Writer.cpp:12.\r\n", false},
        {"the copy too", Step::Write, true, ENOENT,
         "cannot write X.APP: %s; cannot save it in saved either: No such file or directory; "
         "printed it on standard output instead",
         "Runtime error 028 at app/Writer.cpp:11.\r\n", true},
        {"nothing to save", Step::Commit, false, 0, "cannot write X.APP: %s",
         "Runtime error 028 at app/Writer.cpp:12.\r\n", false},
    };
    // The table spells the error as 028, so its reports hold only where ENOSPC has that value.
    static_assert(ENOSPC == 28);
    ForEachCase(cases, [](const Case& c) {
        HeadlessRun run;
        run.Disk().Refuse(c.failing, ENOSPC);
        // With the copy refused as well, the halt has one place left, standard output, and carries
        // the readable form there as its last copy.
        if (c.copyError) run.Disk().Refuse(Step::SaveCopy, c.copyError);
        const std::string contents = c.withContents ? "the whole report\r\n" : "";
        // Differs from contents in its line end alone, so the checks can tell which form went
        // where: the saved copy keeps CR LF, the printed one has a bare LF.
        const std::string readable = c.withContents ? "the whole report\n" : "";
        Halt halt;
        std::string lastCopy;
        try {
            // Each call is given its own made-up line, so the report shows which of them halted.
            // The report drops the leading src/ from the path.
            pc::OutputFile file("X.APP", contents, readable, pc::SourceLocation::current("src/app/Writer.cpp", 10));
            file.Write("the whole report\r\n", pc::SourceLocation::current("src/app/Writer.cpp", 11));
            file.Close(pc::SourceLocation::current("src/app/Writer.cpp", 12));
            // Records the failure without leaving, so the checks below still run and show what
            // state the disk was left in.
            ADD_FAILURE() << "no halt";
        } catch (const pc::ProgramHalt& h) {
            halt = {h.ExitStatus(), h.Report(), h.Notice()};
            lastCopy = h.LastCopy();
        }
        EXPECT_EQ(halt.status, ENOSPC);
        EXPECT_EQ(halt.report, c.report);
        char notice[300];
        std::snprintf(notice, sizeof notice, c.notice, std::strerror(ENOSPC));
        EXPECT_EQ(halt.notice, notice);
        EXPECT_EQ(lastCopy, c.printed ? readable : "");
        EXPECT_TRUE(run.Disk().Files().empty());
        EXPECT_EQ(run.Disk().Unfinished(), 0u) << "what was begun is abandoned";
        // A copy is expected only when there were contents and SaveCopy was not refused; otherwise
        // the map must be empty.
        const std::map<std::string, std::string> copies =
            c.withContents && !c.copyError ? std::map<std::string, std::string>{{"saved/X.APP", contents}}
                                           : std::map<std::string, std::string>{};
        EXPECT_EQ(run.Disk().Copies(), copies);
    });
}

// A directory that refuses removals is no error number of the system's: its
// own status, beyond them all, and its own words, the report kept as a copy.
TEST(OutputFile, ADirectoryThatRefusesRemovalsHaltsWithAStatusOfItsOwn) {
    HeadlessRun run;
    run.Disk().Refuse(Step::Create, pc::kRefusesRemovals);
    try {
        pc::OutputFile file("X.APP", "the whole report\r\n", "the whole report\n",
                            pc::SourceLocation::current("src/app/Writer.cpp", 10));
        ADD_FAILURE() << "no halt";
    } catch (const pc::ProgramHalt& halt) {
        EXPECT_EQ(halt.ExitStatus(), 254);
        EXPECT_EQ(halt.Report(), "Runtime error 254 at app/Writer.cpp:10.\r\n");
        EXPECT_EQ(halt.Notice(), "cannot write X.APP: the directory refuses the removal of files (append-only); "
                                 "saved it as saved/X.APP instead");
    }
    EXPECT_EQ(run.Disk().Copies(), (std::map<std::string, std::string>{{"saved/X.APP", "the whole report\r\n"}}));
}

TEST(OutputFile, OneNeverClosedIsAbandoned) {
    HeadlessRun run;
    {
        // Leaving the block without Close destroys the file object, which must drop the
        // half-written file. No step failed, so no copy is saved either, unlike in the test above.
        pc::OutputFile file("X.APP", "all of it", "all of it");
        file.Write("half of it");
    }
    EXPECT_TRUE(run.Disk().Files().empty());
    EXPECT_EQ(run.Disk().Unfinished(), 0u);
    EXPECT_TRUE(run.Disk().Copies().empty()) << "nothing failed";
}

// Kept, the disk holds the file for a sudden end, through its writing, until
// a commit of those very contents puts it in place, or it is forgotten.
TEST(OutputFile, AFileIsKeptForASuddenEndUntilItIsWrittenOrForgotten) {
    struct Case {
        const char* name;
        const char* committed;  // what a file of that name was committed with; nullptr: forgotten
        bool keptAfter;
    } cases[] = {
        {"forgotten", nullptr, false},
        {"written", "the report\r\n", false},
        {"written with other contents", "another report\r\n", true},
    };
    ForEachCase(cases, [](const Case& c) {
        HeadlessRun run;
        pc::KeepOnSuddenEnd("X.APP", "the report\r\n", "the report\n", "wrote X.APP");
        ASSERT_TRUE(run.Disk().KeptOnSuddenEnd().has_value());
        EXPECT_EQ(run.Disk().KeptOnSuddenEnd()->name, "X.APP");
        EXPECT_EQ(run.Disk().KeptOnSuddenEnd()->contents, "the report\r\n");
        EXPECT_EQ(run.Disk().KeptOnSuddenEnd()->readable, "the report\n");
        EXPECT_EQ(run.Disk().KeptOnSuddenEnd()->notice, "wrote X.APP");
        EXPECT_TRUE(run.Disk().Files().empty()) << "nothing is written but on a sudden end";
        if (c.committed) {
            pc::OutputFile file("X.APP");
            file.Write(c.committed);
            ASSERT_TRUE(run.Disk().KeptOnSuddenEnd().has_value()) << "kept while it is written";
            file.Close();
        } else {
            pc::ForgetSuddenEnd();
        }
        EXPECT_EQ(run.Disk().KeptOnSuddenEnd().has_value(), c.keptAfter);
    });
}
