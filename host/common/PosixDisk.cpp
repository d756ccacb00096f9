/*
 * Replaces files whole: a name in the current directory keeps its old contents until one rename
 * gives it the complete new ones. Create opens a temporary file and records it in unfinished_
 * under its descriptor, Write adds to it, and Commit or Abandon ends it and drops the record. The
 * temporary file and its undo step change together, with signals blocked. SaveCopy stands apart:
 * it makes, fills and closes its file in one call and leaves unfinished_ alone.
 */
#include "host/common/PosixDisk.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "host/common/WriteAll.h"

namespace common {

namespace {

constexpr int kTemporaryNameTries = 100;

std::string TemporaryName(const std::string& name, int attempt) {
    return "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

// Every signal waits while a file is created, renamed or removed, so that
// what a fatal signal would remove always matches what is in the directory.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeld() {
        // Create and SaveCopy read errno after the guard has gone, so restoring the mask must not
        // disturb it.
        const int saved = errno;
        ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
        errno = saved;
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

std::string TemporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    return directory && *directory ? directory : "/tmp";
}

}  // namespace

// Abandon erases the entry it is given, so the loop takes the first one afresh instead of stepping
// an iterator.
PosixDisk::~PosixDisk() {
    while (!unfinished_.empty()) Abandon(unfinished_.begin()->first);
}

int PosixDisk::Create(const std::string& name, Handle& handle) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::string temporaryName = TemporaryName(name, attempt);
        SignalsHeld held;
        const int descriptor = ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            const UndoStep undo = RemoveOnFatalSignal(temporaryName.c_str());
            unfinished_[descriptor] = {name, std::move(temporaryName), undo};
            handle = descriptor;
            return 0;
        }
        // Only a taken name is worth another number; other errors end the loop and errno carries
        // them out.
        if (errno != EEXIST) break;
    }
    return errno;
}

int PosixDisk::Write(Handle handle, std::string_view bytes) {
    return WriteAll(handle, bytes) ? 0 : errno;
}

int PosixDisk::Commit(Handle handle) {
    const auto file = unfinished_.find(handle);
    if (file == unfinished_.end()) return EBADF;
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file. The descriptor is closed whatever fsync said, and the earlier error is the
    // one reported.
    int error = ::fsync(handle) == 0 ? 0 : errno;
    if (::close(handle) != 0 && error == 0) error = errno;
    if (error == 0) {
        SignalsHeld held;
        if (std::rename(file->second.temporaryName.c_str(), file->second.name.c_str()) == 0) {
            ForgetUndo(file->second.undo);
            unfinished_.erase(file);
        } else {
            error = errno;
        }
    }
    if (error != 0) {
        Remove(handle);
        return error;
    }

    // Make the rename itself last. The file is already complete under its
    // name, so a directory that cannot be synced (some file systems refuse)
    // is no reason to call the file failed.
    if (int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); directory >= 0) {
        (void)::fsync(directory);
        ::close(directory);
    }
    return 0;
}

void PosixDisk::Abandon(Handle handle) noexcept {
    if (unfinished_.count(handle) == 0) return;
    ::close(handle);
    Remove(handle);
}

void PosixDisk::Remove(Handle handle) noexcept {
    // The handle must be in unfinished_, since the result is used unchecked; Commit and Abandon
    // both look first.
    const auto file = unfinished_.find(handle);
    SignalsHeld held;
    ::unlink(file->second.temporaryName.c_str());
    ForgetUndo(file->second.undo);
    unfinished_.erase(file);
}

pc::Disk::SavedCopy PosixDisk::SaveCopy(const std::string& name, std::string_view contents) {
    SavedCopy copy;
    copy.directory = TemporaryDirectory();
    const std::size_t dot = name.rfind('.');
    // The suffix keeps its dot: My_BBS.APP has 10 characters with the dot at 6, which leaves 4, so
    // the pattern ends in My_BBS-XXXXXX.APP. A name with no dot, or only a leading one, gets the
    // letters at its end.
    const std::size_t suffix = dot == std::string::npos || dot == 0 ? 0 : name.size() - dot;
    const std::string separator = copy.directory.ends_with('/') ? "" : "/";
    const std::string pattern = copy.directory + separator + name.substr(0, name.size() - suffix) +
                                "-XXXXXX" + name.substr(name.size() - suffix);
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');

    int descriptor = -1;
    UndoStep undo = kNoUndo;
    {
        SignalsHeld held;
        descriptor = ::mkstemps(path.data(), int(suffix));  // mode 0600, never an existing file
        if (descriptor >= 0) undo = RemoveOnFatalSignal(path.data());
    }
    if (descriptor < 0) {
        copy.error = errno;
        return copy;
    }
    bool saved = WriteAll(descriptor, contents) && ::fsync(descriptor) == 0;
    // errno is taken before close can change it; a close error counts only where nothing failed
    // earlier.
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
    ForgetUndo(undo);
    return copy;
}

}  // namespace common
