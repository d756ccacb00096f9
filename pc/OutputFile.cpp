#include "pc/OutputFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "pc/ProgramHalt.h"
#include "pc/WriteAll.h"

namespace pc {

namespace {

constexpr int kTemporaryNameTries = 100;

// Hidden, and unlike any name the program gives its files, so a listing never
// mistakes a leftover of a crash for a finished file.
std::string TemporaryName(const std::string& name, int attempt) {
    return "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

// ---- The file being written, where a fatal signal's handler finds it ----

char gUnfinished[4096];
volatile std::sig_atomic_t gHaveUnfinished = 0;

// Every signal waits while a file is created, renamed or removed, so that the
// note of the unfinished file always matches what is in the directory.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeld() {
        const int saved = errno;
        ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
        errno = saved;
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Call with signals held.
void NoteUnfinished(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= sizeof gUnfinished) return;  // a path that long is left to the normal ways out
    std::memcpy(gUnfinished, path, length + 1);
    gHaveUnfinished = 1;
}

void ForgetUnfinished() { gHaveUnfinished = 0; }

// ---- The copy that keeps what a failed file was to hold ----

struct SavedCopy {
    std::string path;       // the copy; empty if none could be saved
    std::string directory;  // where it went, or was to go
    int error = 0;          // why it could not be saved
};

std::string TemporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    return directory && *directory ? directory : "/tmp";
}

// A name of its own that still ends as the original did: My_BBS-x4Gq2a.APP.
SavedCopy SaveCopy(const std::string& name, std::string_view contents) {
    SavedCopy copy;
    copy.directory = TemporaryDirectory();
    const std::size_t dot = name.rfind('.');
    const std::size_t suffix = dot == std::string::npos || dot == 0 ? 0 : name.size() - dot;
    const std::string separator = copy.directory.ends_with('/') ? "" : "/";
    const std::string pattern = copy.directory + separator + name.substr(0, name.size() - suffix) +
                                "-XXXXXX" + name.substr(name.size() - suffix);
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');

    int descriptor = -1;
    {
        SignalsHeld held;
        descriptor = ::mkstemps(path.data(), int(suffix));  // mode 0600, never an existing file
        if (descriptor >= 0) NoteUnfinished(path.data());
    }
    if (descriptor < 0) {
        copy.error = errno;
        return copy;
    }
    bool saved = WriteAll(descriptor, contents) && ::fsync(descriptor) == 0;
    copy.error = saved ? 0 : errno;
    if (::close(descriptor) != 0 && saved) {
        saved = false;
        copy.error = errno;
    }
    SignalsHeld held;
    if (saved)
        copy.path = path.data();
    else
        ::unlink(path.data());
    ForgetUnfinished();
    return copy;
}

}  // namespace

void OutputFile::RemoveUnfinished() noexcept {
    if (gHaveUnfinished) ::unlink(gUnfinished);
    gHaveUnfinished = 0;
}

OutputFile::OutputFile(std::string name, std::string contents, SourceLocation where)
    : name_(std::move(name)), contents_(std::move(contents)) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        temporaryName_ = TemporaryName(name_, attempt);
        SignalsHeld held;
        // Mode 0666 so the umask decides, as for any ordinarily created file.
        descriptor_ = ::open(temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            NoteUnfinished(temporaryName_.c_str());
            return;
        }
        if (errno != EEXIST) break;
    }
    const int error = errno;
    temporaryName_.clear();  // not ours: nothing to remove
    Fail(error, where);
}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Write(std::string_view bytes, SourceLocation where) {
    if (!WriteAll(descriptor_, bytes)) Fail(errno, where);
}

void OutputFile::Close(SourceLocation where) {
    if (::fsync(descriptor_) != 0) Fail(errno, where);
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) Fail(errno, where);
    int renameError = 0;
    {
        SignalsHeld held;
        if (std::rename(temporaryName_.c_str(), name_.c_str()) == 0) {
            temporaryName_.clear();
            ForgetUnfinished();
        } else {
            renameError = errno;
        }
    }
    if (renameError != 0) Fail(renameError, where);

    // Make the rename itself last. The file is already complete under its
    // name, so a directory that cannot be synced (some file systems refuse)
    // is no reason to call the output failed.
    if (int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); directory >= 0) {
        (void)::fsync(directory);
        ::close(directory);
    }
}

void OutputFile::Fail(int error, SourceLocation where) {
    Abandon();
    std::string notice = "cannot write " + name_ + ": " + std::strerror(error);
    if (!contents_.empty()) {
        const SavedCopy copy = SaveCopy(name_, contents_);
        if (copy.error == 0)
            notice += "; saved it as " + copy.path + " instead";
        else
            notice += "; cannot save it in " + copy.directory + " either: " + std::strerror(copy.error);
    }
    HaltWithRuntimeError(error, std::move(notice), where);
}

void OutputFile::Abandon() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    SignalsHeld held;
    if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
    temporaryName_.clear();
    ForgetUnfinished();
}

}  // namespace pc
