// The POSIX disk itself, in a scratch directory: what lands there and when.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/posix/FatalSignalUndo.h"
#include "host/posix/PosixDisk.h"
#include "tests/support/CaseTable.h"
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
        posix::PosixDisk disk;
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
    posix::PosixDisk disk;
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
        posix::PosixDisk disk;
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
    posix::PosixDisk disk;
    pc::Disk::Handle finished = 0, unfinished = 0;
    ASSERT_EQ(disk.Create("A.APP", finished), 0);
    ASSERT_EQ(disk.Commit(finished), 0);
    ASSERT_EQ(disk.Create("B.APP", unfinished), 0);
    ASSERT_EQ(disk.Write(unfinished, "half"), 0);
    posix::RunFatalSignalUndo();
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
        posix::PosixDisk disk;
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
    posix::PosixDisk disk;
    const pc::Disk::SavedCopy copy = disk.SaveCopy("X.APP", "x");
    EXPECT_EQ(copy.directory, "/tmp");
    ASSERT_EQ(copy.error, 0);
    EXPECT_EQ(fs::path(copy.path).parent_path(), "/tmp");
    fs::remove(copy.path);
}

// ---- Replacing a file keeps what it was ----

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// The whole write of a file through the disk: its commit's answer. As nobody,
// it runs in a child process of that user; as nobody, the test needs root.
int WriteThroughTheDisk(const std::string& name, const std::string& text, bool asNobody) {
    const auto write = [&] {
        posix::PosixDisk disk;
        pc::Disk::Handle handle = 0;
        if (const int error = disk.Create(name, handle)) return error;
        if (const int error = disk.Write(handle, text)) {
            disk.Abandon(handle);
            return error;
        }
        return disk.Commit(handle);
    };
    if (!asNobody) return write();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
        ::_exit(write());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Owner {
    uid_t user;
    gid_t group;
    friend bool operator==(const Owner&, const Owner&) = default;
};

Owner OwnerOf(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return {status.st_uid, status.st_gid};
}

ino_t InodeOf(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_ino;
}

void Own(const fs::path& path, Owner owner) { ASSERT_EQ(::lchown(path.c_str(), owner.user, owner.group), 0); }

}  // namespace

TEST(PosixDisk, ReplacingAFileKeepsWhatItWas) {
    const bool root = ::geteuid() == 0;
    // Who can arrange a case: only root makes another user's file or runs as
    // one, and only an ordinary user is kept out of a directory by its mode.
    enum Who { Anyone, Root, NotRoot };
    struct Case {
        const char* name;
        Who who;
        bool asNobody;                  // the disk runs as nobody
        void (*arrange)(const fs::path& directory);
        fs::perms mode;                 // the report's afterwards
        std::optional<Owner> owner;     // the report's afterwards, where it matters
        bool sameFile;                  // overwritten in place: the inode stays
    };
    const Case cases[] = {
        {"mode 0600 kept", Anyone, false,
         [](const fs::path&) { fs::permissions("R.APP", fs::perms::owner_read | fs::perms::owner_write); },
         fs::perms::owner_read | fs::perms::owner_write, std::nullopt, false},
        {"a hard link kept: both names show the new text", Anyone, false,
         [](const fs::path&) { fs::create_hard_link("R.APP", "other name"); },
         fs::perms(0644), std::nullopt, true},
        {"a read-only directory: the report overwritten in place", Root, true,
         [](const fs::path& directory) {
             Own("R.APP", {kNobody, kNoGroup});
             fs::permissions(directory, fs::perms(0755));  // root's: nobody may not create files here
         },
         fs::perms(0644), Owner{kNobody, kNoGroup}, true},
        {"a read-only directory of the user's own: the report overwritten in place", NotRoot, false,
         [](const fs::path& directory) { fs::permissions(directory, fs::perms(0555)); }, fs::perms(0644),
         std::nullopt, true},
        {"another user's file, root: the owner given back", Root, false,
         [](const fs::path&) {
             Own("R.APP", {kNobody, kNoGroup});
             fs::permissions("R.APP", fs::perms(0640));
         },
         fs::perms(0640), Owner{kNobody, kNoGroup}, false},
        {"another user's file they let us write: overwritten in place", Root, true,
         [](const fs::path& directory) {
             Own(directory, {kNobody, kNoGroup});  // nobody could rename over it, but not give it back
             Own("R.APP", {0, kNoGroup});
             fs::permissions("R.APP", fs::perms(0664));
         },
         fs::perms(0664), Owner{0, kNoGroup}, true},
    };
    ForEachCase(cases, [&](const Case& c) {
        if ((c.who == Root && !root) || (c.who == NotRoot && root)) return;
        ScratchDirectory scratch;
        TemporaryDirectory temporary;  // where an overwrite in place saves its copy first
        fs::permissions(scratch.Path(), fs::perms(0755));
        if (c.asNobody) Own(temporary.Path(), {kNobody, kNoGroup});
        const mode_t previous = ::umask(022);
        WriteWholeFile("R.APP", "the old report, longer than the new one\r\n");
        c.arrange(scratch.Path());
        const ino_t before = InodeOf("R.APP");
        const Owner ownerBefore = OwnerOf("R.APP");
        EXPECT_EQ(WriteThroughTheDisk("R.APP", "the new one\r\n", c.asNobody), 0);
        ::umask(previous);

        EXPECT_EQ(ReadWholeFile("R.APP"), "the new one\r\n");
        EXPECT_EQ(fs::symlink_status("R.APP").permissions(), c.mode);
        EXPECT_EQ(OwnerOf("R.APP"), c.owner.value_or(ownerBefore));
        EXPECT_EQ(InodeOf("R.APP") == before, c.sameFile);
        if (fs::exists("other name")) {
            EXPECT_EQ(ReadWholeFile("other name"), "the new one\r\n");
        }
        std::map<std::string, std::string> left = DirectoryContents();
        left.erase("R.APP");
        left.erase("other name");
        EXPECT_TRUE(left.empty()) << "no temporary file left: " << left.begin()->first;
        EXPECT_TRUE(temporary.Contents().empty()) << "the copy goes once the file is whole";
    });
}

// A new file takes the mode that the umask leaves; a link planted under the
// name is replaced, and what it points at never written.
TEST(PosixDisk, ANewFileGetsTheUmaskAndALinkIsNeverFollowed) {
    ScratchDirectory scratch;
    const mode_t previous = ::umask(027);
    EXPECT_EQ(WriteThroughTheDisk("N.APP", "new\r\n", false), 0);
    ::umask(previous);
    EXPECT_EQ(fs::status("N.APP").permissions(), fs::perms(0640));

    WriteWholeFile("target", "not ours");
    fs::create_symlink("target", "L.APP");
    EXPECT_EQ(WriteThroughTheDisk("L.APP", "ours\r\n", false), 0);
    EXPECT_EQ(ReadWholeFile("target"), "not ours");
    EXPECT_FALSE(fs::is_symlink("L.APP"));
    EXPECT_EQ(ReadWholeFile("L.APP"), "ours\r\n");
}

// ---- A file kept for a sudden end ----

namespace {

// Standard output and error, each into a pipe of its own while it stands
// (a file would meet the file-size limit that some cases set).
class CapturedOutput {
public:
    CapturedOutput() {
        std::fflush(nullptr);
        Take(STDOUT_FILENO, out_);
        Take(STDERR_FILENO, err_);
    }
    ~CapturedOutput() { Restore(); }
    void Restore() {
        Give(STDOUT_FILENO, out_);
        Give(STDERR_FILENO, err_);
    }
    const std::string& Out() const { return out_.text; }
    const std::string& Err() const { return err_.text; }

private:
    struct Stream {
        int saved = -1;
        int pipe[2] = {-1, -1};
        std::string text;
    };
    static void Take(int descriptor, Stream& stream) {
        stream.saved = ::dup(descriptor);
        if (::pipe2(stream.pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
        ::dup2(stream.pipe[1], descriptor);
        ::close(stream.pipe[1]);
    }
    static void Give(int descriptor, Stream& stream) {
        if (stream.saved < 0) return;
        ::dup2(stream.saved, descriptor);
        ::close(stream.saved);
        stream.saved = -1;
        char buffer[4096];
        for (ssize_t count; (count = ::read(stream.pipe[0], buffer, sizeof buffer)) > 0;)
            stream.text.append(buffer, std::size_t(count));
        ::close(stream.pipe[0]);
    }
    Stream out_, err_;
};

}  // namespace

// On a fatal signal the kept file lands where it can, in this order: its own
// name (replacing as a commit does), a copy in $TMPDIR, in /tmp, standard
// output; one line on standard error says which.
TEST(PosixDisk, AFileKeptForASuddenEndLandsWhereItCan) {
    enum class Lands { InPlace, InTemporary, InSlashTmp, OnStandardOutput };
    struct Case {
        const char* name;
        Lands lands;
        bool directoryInTheWay;  // a directory holds the name
        const char* temporary;   // $TMPDIR: "ok", "missing", or "full" (no file can be written at all)
        const char* earlier;     // an earlier report, and how it is linked
    } cases[] = {
        {"no earlier file", Lands::InPlace, false, "ok", nullptr},
        {"an earlier one, hard-linked", Lands::InPlace, false, "ok", "linked"},
        {"a directory in the way", Lands::InTemporary, true, "ok", nullptr},
        {"a directory in the way, $TMPDIR missing", Lands::InSlashTmp, true, "missing", nullptr},
        {"nowhere to write", Lands::OnStandardOutput, true, "full", nullptr},
    };
    ForEachCase(cases, [](const Case& c) {
        ScratchDirectory scratch;
        TemporaryDirectory temporary;
        fs::create_directory("run");
        fs::current_path("run");
        if (c.directoryInTheWay) fs::create_directory("K.APP");
        if (c.earlier) {
            WriteWholeFile("K.APP", "earlier\r\n");
            fs::create_hard_link("K.APP", "other name");
        }
        if (std::string(c.temporary) == "missing") ::setenv("TMPDIR", (temporary.Path() / "missing").c_str(), 1);
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        {
            posix::PosixDisk disk("smiapp");
            disk.KeepOnSuddenEnd("K.APP", "kept\r\n", "kept\n", "wrote K.APP (1 line)");
            CapturedOutput output;
            if (std::string(c.temporary) == "full") {
                rlimit none = previous;
                none.rlim_cur = 0;  // every file the process writes fails, wherever it is
                ::setrlimit(RLIMIT_FSIZE, &none);
            }
            posix::RunFatalSignalUndo();
            ::setrlimit(RLIMIT_FSIZE, &previous);
            output.Restore();
            std::signal(SIGXFSZ, previousHandler);

            const std::string start = "smiapp: ended by a signal; ";
            const std::string err = output.Err();
            switch (c.lands) {
                case Lands::InPlace:
                    EXPECT_EQ(err, start + "wrote K.APP (1 line)\n");
                    EXPECT_EQ(ReadWholeFile("K.APP"), "kept\r\n");
                    if (c.earlier) {
                        EXPECT_EQ(ReadWholeFile("other name"), "kept\r\n");
                    }
                    EXPECT_TRUE(temporary.Contents().empty());
                    break;
                case Lands::InTemporary:
                case Lands::InSlashTmp: {
                    const std::string saved = start + "cannot write K.APP; saved it as ";
                    ASSERT_TRUE(err.starts_with(saved)) << err;
                    const fs::path path = err.substr(saved.size(), err.size() - saved.size() - 9);
                    EXPECT_EQ(err, saved + path.string() + " instead\n");
                    EXPECT_EQ(path.parent_path(), c.lands == Lands::InTemporary ? temporary.Path() : "/tmp");
                    EXPECT_EQ(ReadWholeFile(path), "kept\r\n");
                    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
                    fs::remove(path);
                    break;
                }
                case Lands::OnStandardOutput:
                    EXPECT_EQ(output.Out(), "kept\n");
                    EXPECT_EQ(err, start + "cannot write K.APP or save a copy of it; "
                                           "printed it on standard output instead\n");
                    EXPECT_TRUE(temporary.Contents().empty());
                    break;
            }
            EXPECT_EQ(output.Out().empty(), c.lands != Lands::OnStandardOutput);
        }
        std::map<std::string, std::string> left = DirectoryContents();
        left.erase("K.APP");
        left.erase("other name");
        EXPECT_TRUE(left.empty()) << "no temporary file left: " << left.begin()->first;
        fs::current_path(scratch.Path());
    });
}

// Forgotten, it is not written; and a signal's undoing runs it once only.
TEST(PosixDisk, AFileNoLongerKeptIsNotWritten) {
    ScratchDirectory scratch;
    {
        posix::PosixDisk disk;
        disk.KeepOnSuddenEnd("K.APP", "kept\r\n", "kept\n", "wrote K.APP");
        disk.ForgetSuddenEnd();
        disk.KeepOnSuddenEnd("L.APP", "kept\r\n", "kept\n", "wrote L.APP");
    }
    CapturedOutput output;
    posix::RunFatalSignalUndo();
    output.Restore();
    EXPECT_EQ(output.Err(), "");
    EXPECT_TRUE(DirectoryContents().empty());
}
