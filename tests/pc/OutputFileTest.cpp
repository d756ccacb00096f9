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

struct Halt {
    int status = 0;
    std::string report;
    std::string notice;
};

}  // namespace

TEST(OutputFile, AFailedStepHaltsAtTheCallerWithTheDisksErrorAndSavesACopy) {
    struct Case {
        const char* name;
        Step failing;
        bool withContents;
        int copyError;  // SaveCopy refused with it, or 0
        const char* notice;
        const char* report;
    } cases[] = {
        {"create", Step::Create, true, 0, "cannot write X.APP: %s; saved it as saved/X.APP instead",
         "Runtime error 028 at app/Writer.cpp:10.\r\n"},
        {"write", Step::Write, true, 0, "cannot write X.APP: %s; saved it as saved/X.APP instead",
         "Runtime error 028 at app/Writer.cpp:11.\r\n"},
        {"commit", Step::Commit, true, 0, "cannot write X.APP: %s; saved it as saved/X.APP instead",
         "Runtime error 028 at app/Writer.cpp:12.\r\n"},
        {"the copy too", Step::Write, true, ENOENT,
         "cannot write X.APP: %s; cannot save it in saved either: No such file or directory",
         "Runtime error 028 at app/Writer.cpp:11.\r\n"},
        {"nothing to save", Step::Commit, false, 0, "cannot write X.APP: %s",
         "Runtime error 028 at app/Writer.cpp:12.\r\n"},
    };
    static_assert(ENOSPC == 28);
    ForEachCase(cases, [](const Case& c) {
        HeadlessRun run;
        run.Disk().Refuse(c.failing, ENOSPC);
        if (c.copyError) run.Disk().Refuse(Step::SaveCopy, c.copyError);
        const std::string contents = c.withContents ? "the whole report\r\n" : "";
        Halt halt;
        try {
            pc::OutputFile file("X.APP", contents, pc::SourceLocation::current("src/app/Writer.cpp", 10));
            file.Write("the whole report\r\n", pc::SourceLocation::current("src/app/Writer.cpp", 11));
            file.Close(pc::SourceLocation::current("src/app/Writer.cpp", 12));
            ADD_FAILURE() << "no halt";
        } catch (const pc::ProgramHalt& h) {
            halt = {h.ExitStatus(), h.Report(), h.Notice()};
        }
        EXPECT_EQ(halt.status, ENOSPC);
        EXPECT_EQ(halt.report, c.report);
        char notice[200];
        std::snprintf(notice, sizeof notice, c.notice, std::strerror(ENOSPC));
        EXPECT_EQ(halt.notice, notice);
        EXPECT_TRUE(run.Disk().Files().empty());
        EXPECT_EQ(run.Disk().Unfinished(), 0u) << "what was begun is abandoned";
        const std::map<std::string, std::string> copies =
            c.withContents && !c.copyError ? std::map<std::string, std::string>{{"saved/X.APP", contents}}
                                           : std::map<std::string, std::string>{};
        EXPECT_EQ(run.Disk().Copies(), copies);
    });
}

TEST(OutputFile, OneNeverClosedIsAbandoned) {
    HeadlessRun run;
    {
        pc::OutputFile file("X.APP", "all of it");
        file.Write("half of it");
    }
    EXPECT_TRUE(run.Disk().Files().empty());
    EXPECT_EQ(run.Disk().Unfinished(), 0u);
    EXPECT_TRUE(run.Disk().Copies().empty()) << "nothing failed";
}
