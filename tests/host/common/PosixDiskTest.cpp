// The POSIX disk itself, in a scratch directory: what lands there and when.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "host/common/FatalSignalUndo.h"
#include "host/common/PosixDisk.h"
#include "tests/support/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

std::string HiddenName(const std::string& name, int attempt) {
    return "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

}  // namespace

// Written under a hidden name beside its own, the file takes its name only
// when committed, whatever the name, and an earlier file stays till then.
TEST(PosixDisk, AFileTakesItsNameWholeWhenCommitted) {
    for (const std::string name : {"My_BBS.APP", ".._etc.APP", "Caf\xC3\xA9_Bar.APP", "-n"}) {
        SCOPED_TRACE(name);
        ScratchDirectory scratch;
        WriteWholeFile(name, "an earlier one\r\n");
        common::PosixDisk disk;
        pc::Disk::Handle handle = 0;
        ASSERT_EQ(disk.Create(name, handle), 0);
        ASSERT_EQ(disk.Write(handle, "line one\r\n"), 0);
        ASSERT_EQ(disk.Write(handle, "line two\r\n"), 0);
        EXPECT_EQ(DirectoryContents(), (std::map<std::string, std::string>{
                                           {name, "an earlier one\r\n"},
                                           {HiddenName(name, 0), "line one\r\nline two\r\n"}}));
        ASSERT_EQ(disk.Commit(handle), 0);
        EXPECT_EQ(DirectoryContents(), (std::map<std::string, std::string>{{name, "line one\r\nline two\r\n"}}));
    }
}

// Someone else's file under the hidden name is left alone: the next name is taken.
TEST(PosixDisk, AHiddenNameInUseIsNeverOverwritten) {
    ScratchDirectory scratch;
    WriteWholeFile(HiddenName("X.APP", 0), "someone else's");
    common::PosixDisk disk;
    pc::Disk::Handle handle = 0;
    ASSERT_EQ(disk.Create("X.APP", handle), 0);
    ASSERT_EQ(disk.Write(handle, "ours"), 0);
    EXPECT_EQ(ReadWholeFile(HiddenName("X.APP", 1)), "ours");
    ASSERT_EQ(disk.Commit(handle), 0);
    EXPECT_EQ(DirectoryContents(), (std::map<std::string, std::string>{
                                       {HiddenName("X.APP", 0), "someone else's"}, {"X.APP", "ours"}}));
}

// Abandoned, failed or left when the disk goes: only the earlier file remains.
TEST(PosixDisk, WhatIsNeverCommittedGoes) {
    ScratchDirectory scratch;
    WriteWholeFile("X.APP", "earlier");
    const std::map<std::string, std::string> before = DirectoryContents();
    {
        common::PosixDisk disk;
        pc::Disk::Handle abandoned = 0, failed = 0, left = 0;
        ASSERT_EQ(disk.Create("X.APP", abandoned), 0);
        disk.Abandon(abandoned);
        EXPECT_EQ(DirectoryContents(), before);

        fs::create_directory("Y.APP");
        ASSERT_EQ(disk.Create("Y.APP", failed), 0);
        EXPECT_EQ(disk.Commit(failed), EISDIR);
        fs::remove("Y.APP");
        EXPECT_EQ(DirectoryContents(), before);

        ASSERT_EQ(disk.Create("X.APP", left), 0);
        ASSERT_EQ(disk.Write(left, "half"), 0);
    }
    EXPECT_EQ(DirectoryContents(), before);
}

// Until it is committed, a fatal signal would remove the file; after, nothing.
TEST(PosixDisk, AFatalSignalRemovesOnlyWhatIsUnfinished) {
    ScratchDirectory scratch;
    common::PosixDisk disk;
    pc::Disk::Handle finished = 0, unfinished = 0;
    ASSERT_EQ(disk.Create("A.APP", finished), 0);
    ASSERT_EQ(disk.Commit(finished), 0);
    ASSERT_EQ(disk.Create("B.APP", unfinished), 0);
    ASSERT_EQ(disk.Write(unfinished, "half"), 0);
    common::RunFatalSignalUndo();
    EXPECT_EQ(DirectoryContents(), (std::map<std::string, std::string>{{"A.APP", ""}}));
    disk.Abandon(unfinished);
}

// A copy goes to the temporary directory under a name of its own that ends
// as the file's did, readable by its owner alone.
TEST(PosixDisk, ACopyIsSavedPrivatelyInTheTemporaryDirectory) {
    struct Case {
        const char* name;
        const char* stem;
        const char* extension;
    } cases[] = {{"My_BBS.APP", "My_BBS-", ".APP"}, {"NOTES", "NOTES-", ""}, {".APP", ".APP-", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory temporary;
        common::PosixDisk disk;
        const pc::Disk::SavedCopy copy = disk.SaveCopy(c.name, "the whole report\r\n");
        ASSERT_EQ(copy.error, 0);
        EXPECT_EQ(copy.directory, temporary.Path().string());
        const fs::path path = copy.path;
        EXPECT_EQ(path.parent_path(), temporary.Path());
        EXPECT_TRUE(path.filename().string().starts_with(c.stem)) << path;
        EXPECT_EQ(path.filename().string().size(), std::string(c.stem).size() + 6 + std::string(c.extension).size());
        EXPECT_TRUE(path.filename().string().ends_with(c.extension)) << path;
        EXPECT_EQ(temporary.Contents(), (std::map<std::string, std::string>{
                                            {path.filename().string(), "the whole report\r\n"}}));
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST(PosixDisk, WithoutATemporaryDirectoryACopyGoesToSlashTmp) {
    TemporaryDirectory restored;  // puts $TMPDIR back afterwards
    ::unsetenv("TMPDIR");
    common::PosixDisk disk;
    const pc::Disk::SavedCopy copy = disk.SaveCopy("X.APP", "x");
    EXPECT_EQ(copy.directory, "/tmp");
    ASSERT_EQ(copy.error, 0);
    EXPECT_EQ(fs::path(copy.path).parent_path(), "/tmp");
    fs::remove(copy.path);
}
