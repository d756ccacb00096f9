#include "host/posix/PosixDisk.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <optional>
#include <vector>

#include "host/posix/FileReplacement.h"
#include "host/posix/WriteAll.h"

namespace posix {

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
        const int saved = errno;
        ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
        errno = saved;
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// A directory the process may not create files in, where a file it may
// write could still be overwritten in place.
bool ForbidsNewFiles(int error) { return error == EACCES || error == EPERM; }

// One try at a private copy in `directory`: its path, or why not.
pc::Disk::SavedCopy SaveCopyIn(const std::string& directory, const std::string& name, std::string_view contents) {
    pc::Disk::SavedCopy copy;
    copy.directory = directory;
    const std::string pattern = CopyPath(directory, name, "XXXXXX");
    const int suffix = int(pattern.size() - pattern.rfind("XXXXXX") - 6);
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');

    int descriptor = -1;
    UndoStep undo = kNoUndo;
    {
        SignalsHeld held;
        descriptor = ::mkstemps(path.data(), suffix);  // mode 0600, never an existing file
        if (descriptor >= 0) undo = RemoveOnFatalSignal(path.data());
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
    ForgetUndo(undo);
    return copy;
}

// Makes the rename itself last. The file is already complete under its
// name, so a directory that cannot be synced (some file systems refuse) is
// no reason to call the file failed.
void SyncDirectory() {
    if (int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); directory >= 0) {
        (void)::fsync(directory);
        ::close(directory);
    }
}

}  // namespace

PosixDisk::~PosixDisk() {
    ForgetSuddenEnd();
    while (!unfinished_.empty()) Abandon(unfinished_.begin()->first);
}

int PosixDisk::Create(const std::string& name, Handle& handle) {
    Unfinished file{name, {}, -1, 0, {}, kNoUndo};
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::string temporaryName = TemporaryName(name, attempt);
        SignalsHeld held;
        const int descriptor = ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            file.undo = RemoveOnFatalSignal(temporaryName.c_str());
            file.temporaryName = std::move(temporaryName);
            file.descriptor = descriptor;
            break;
        }
        file.createError = errno;
        if (errno != EEXIST) break;
    }
    if (file.descriptor < 0 &&
        !(ForbidsNewFiles(file.createError) && MayOverwrite(name.c_str(), WhatStands(name.c_str()))))
        return file.createError;
    handle = nextHandle_++;
    unfinished_[handle] = std::move(file);
    return 0;
}

int PosixDisk::Write(Handle handle, std::string_view bytes) {
    const auto file = unfinished_.find(handle);
    if (file == unfinished_.end()) return EBADF;
    if (file->second.descriptor >= 0 && !WriteAll(file->second.descriptor, bytes)) return errno;
    file->second.bytes += bytes;
    return 0;
}

int PosixDisk::Commit(Handle handle) {
    const auto found = unfinished_.find(handle);
    if (found == unfinished_.end()) return EBADF;
    Unfinished& file = found->second;
    const Standing standing = WhatStands(file.name.c_str());
    bool inPlace = file.descriptor < 0;
    if (!inPlace && !TakeOverAttributes(file.descriptor, standing))
        inPlace = MayOverwrite(file.name.c_str(), standing);

    int error = 0;
    if (inPlace) {
        const std::optional<int> overwritten = OverwriteKeepingACopy(file, standing);
        // No copy to make it safe: rather the rename that loses a link than a
        // file that a failure could leave half written.
        if (!overwritten && !file.temporaryName.empty()) inPlace = false;
        error = overwritten.value_or(file.createError);
    }
    if (!inPlace) {
        error = Rename(file);
        if (error == 0) {
            unfinished_.erase(found);
            SyncDirectory();
            return 0;
        }
    }
    if (file.descriptor >= 0) ::close(file.descriptor);
    file.descriptor = -1;
    Remove(handle);
    return error;
}

int PosixDisk::Rename(Unfinished& file) {
    int error = ::fsync(file.descriptor) == 0 ? 0 : errno;
    if (::close(file.descriptor) != 0 && error == 0) error = errno;
    file.descriptor = -1;
    if (error != 0) return error;
    SignalsHeld held;
    if (std::rename(file.temporaryName.c_str(), file.name.c_str()) != 0) return errno;
    ForgetUndo(file.undo);
    return 0;
}

// Nothing when no copy could be saved, and nothing was touched.
std::optional<int> PosixDisk::OverwriteKeepingACopy(const Unfinished& file, const Standing& standing) {
    const SavedCopy copy = SaveCopy(file.name, file.bytes);
    if (copy.error != 0) return std::nullopt;
    const int error = OverwriteInPlace(file.name.c_str(), standing, file.bytes);
    if (error == 0) {
        ::unlink(copy.path.c_str());
        return 0;
    }
    leftName_ = file.name;
    leftContents_ = file.bytes;
    leftCopy_ = copy;
    return error;
}

void PosixDisk::Abandon(Handle handle) noexcept {
    const auto file = unfinished_.find(handle);
    if (file == unfinished_.end()) return;
    if (file->second.descriptor >= 0) ::close(file->second.descriptor);
    Remove(handle);
}

void PosixDisk::Remove(Handle handle) noexcept {
    const auto file = unfinished_.find(handle);
    SignalsHeld held;
    if (!file->second.temporaryName.empty()) ::unlink(file->second.temporaryName.c_str());
    ForgetUndo(file->second.undo);
    unfinished_.erase(file);
}

pc::Disk::SavedCopy PosixDisk::SaveCopy(const std::string& name, std::string_view contents) {
    if (!leftCopy_.path.empty() && leftName_ == name && leftContents_ == contents) {
        SavedCopy left = leftCopy_;
        leftCopy_ = {};
        return left;
    }
    SavedCopy copy;
    std::string tried;
    std::string reasons;
    int firstError = 0;
    for (const std::string& directory : CopyDirectories()) {
        copy = SaveCopyIn(directory, name, contents);
        if (copy.error == 0) return copy;
        if (tried.empty()) {
            firstError = copy.error;
            tried = directory;
        } else {
            // Each place with its own reason, where they differ.
            if (copy.error != firstError) tried += std::string(" (") + std::strerror(firstError) + ")";
            tried += " or " + directory;
        }
    }
    copy.directory = tried;
    return copy;
}

void PosixDisk::KeepOnSuddenEnd(const std::string& name, std::string_view contents, std::string_view readable,
                                std::string_view notice) {
    ForgetSuddenEnd();
    suddenEnd_ = std::make_unique<SuddenEndFile>(program_, name, contents, readable, notice, CopyDirectories());
}

void PosixDisk::ForgetSuddenEnd() noexcept { suddenEnd_.reset(); }

}  // namespace posix
