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
#include <sys/xattr.h>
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

// ---- Access lists, two writers, and directories that refuse removals ----

namespace {

std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, read);
        ::pclose(pipe);
    }
    return output;
}

}  // namespace

// A replaced report keeps its access list and its other extended attributes,
// as it keeps its mode: whether the commit renames a new file over it or a
// fatal signal's handler does, the group it shut out stays shut out.
TEST(PosixDisk, AReplacedFileKeepsItsAccessListAndAttributes) {
    struct Case {
        const char* name;
        bool suddenEnd;
    } cases[] = {{"committed", false}, {"written on a sudden end", true}};
    ForEachCase(cases, [](const Case& c) {
        ScratchDirectory scratch;
        TemporaryDirectory temporary;
        WriteWholeFile("R.APP", "the old report\r\n");
        fs::permissions("R.APP", fs::perms(0664));
        if (std::system("setfacl -m g::-,u:nobody:rw R.APP 2>/dev/null") != 0)
            GTEST_SKIP() << "setfacl is missing (scripts/setup --test installs it), or this file system has no ACLs";
        const bool userAttribute = ::setxattr("R.APP", "user.smiapp-test", "kept", 4, 0) == 0;
        const std::string acl = CommandOutput("getfacl -c R.APP");
        ASSERT_NE(acl.find("group::---"), std::string::npos) << acl;
        const ino_t before = InodeOf("R.APP");
        if (c.suddenEnd) {
            posix::PosixDisk disk;
            disk.KeepOnSuddenEnd("R.APP", "the new one\r\n", "the new one\n", "wrote R.APP");
            CapturedOutput output;
            posix::RunFatalSignalUndo();
        } else {
            ASSERT_EQ(WriteThroughTheDisk("R.APP", "the new one\r\n", false), 0);
        }
        EXPECT_EQ(ReadWholeFile("R.APP"), "the new one\r\n");
        EXPECT_NE(InodeOf("R.APP"), before) << "a new file, renamed into place";
        EXPECT_EQ(CommandOutput("getfacl -c R.APP"), acl);
        if (userAttribute) {
            char value[16] = {};
            EXPECT_EQ(::getxattr("R.APP", "user.smiapp-test", value, sizeof value), 4);
            EXPECT_EQ(std::string(value), "kept");
        }
        std::map<std::string, std::string> left = DirectoryContents();
        left.erase("R.APP");
        EXPECT_TRUE(left.empty()) << "no temporary file left: " << left.begin()->first;
    });
}

// Two programs overwriting a hard-linked report in place never mix: the
// overwrite waits for the lock another writer holds on the file, and once it
// has it, writes the whole file over whatever that writer left.
TEST(PosixDisk, TwoWritersOfAHardLinkedFileNeverMix) {
    ScratchDirectory scratch;
    TemporaryDirectory temporary;
    WriteWholeFile("R.APP", "the old report\r\n");
    fs::create_hard_link("R.APP", "other name");
    const int other = ::open("R.APP", O_RDWR);
    ASSERT_GE(other, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_SETLK, &whole), 0);

    const std::string ours(3000, 'o');
    const pid_t child = ::fork();
    if (child == 0) ::_exit(WriteThroughTheDisk("R.APP", ours, false));
    // The kernel lists a writer that waits for a lock with "->".
    bool waits = false;
    for (int tries = 0; tries < 1000 && !waits; ++tries) {
        waits = ReadWholeFile("/proc/locks").find("->") != std::string::npos;
        if (!waits) ::usleep(10'000);
    }
    // The other writer's longer report, written while it holds the lock.
    const std::string theirs(6000, 't');
    EXPECT_EQ(::pwrite(other, theirs.data(), theirs.size(), 0), ssize_t(theirs.size()));
    ::close(other);  // the lock goes with it
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(waits) << "the overwrite in place never waited for the lock";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_EQ(ReadWholeFile("R.APP"), ours) << "whole, with nothing of the other's after it";
    EXPECT_EQ(ReadWholeFile("other name"), ours);
}

// An append-only directory takes files but refuses their removal: no hidden
// file is made there. An earlier report is overwritten in place; a new one is
// refused with an error of its own, for the program to save a copy instead,
// and a sudden end saves that copy itself. Nothing is left in the directory
// but the report.
TEST(PosixDisk, ADirectoryThatRefusesRemovalsGetsNoHiddenFile) {
    struct Case {
        const char* name;
        bool earlier;
        bool suddenEnd;
    } cases[] = {
        {"an earlier report", true, false},
        {"no earlier report", false, false},
        {"no earlier report, on a sudden end", false, true},
    };
    ForEachCase(cases, [](const Case& c) {
        ScratchDirectory scratch;
        TemporaryDirectory temporary;
        fs::create_directory("run");
        if (c.earlier) WriteWholeFile("run/R.APP", "the old report, longer than the new one\r\n");
        if (std::system("chattr +a run 2>/dev/null") != 0)
            GTEST_SKIP() << "an append-only directory needs root and a file system that has them";
        fs::current_path("run");
        std::string err;
        int error = 0;
        if (c.suddenEnd) {
            posix::PosixDisk disk("smiapp");
            disk.KeepOnSuddenEnd("R.APP", "the new one\r\n", "the new one\n", "wrote R.APP");
            CapturedOutput output;
            posix::RunFatalSignalUndo();
            output.Restore();
            err = output.Err();
        } else {
            error = WriteThroughTheDisk("R.APP", "the new one\r\n", false);
        }
        const std::map<std::string, std::string> left = DirectoryContents();
        fs::current_path(scratch.Path());
        EXPECT_EQ(std::system("chattr -a run"), 0);
        if (c.earlier) {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(left, (std::map<std::string, std::string>{{"R.APP", "the new one\r\n"}}));
            EXPECT_TRUE(temporary.Contents().empty()) << "the copy goes once the file is whole";
        } else if (!c.suddenEnd) {
            EXPECT_EQ(error, pc::kRefusesRemovals);
            EXPECT_TRUE(left.empty());
        } else {
            EXPECT_TRUE(left.empty());
            ASSERT_EQ(temporary.Contents().size(), 1u) << err;
            EXPECT_EQ(temporary.Contents().begin()->second, "the new one\r\n");
            EXPECT_TRUE(err.starts_with("smiapp: ended by a signal; cannot write R.APP; saved it as ")) << err;
        }
    });
}
