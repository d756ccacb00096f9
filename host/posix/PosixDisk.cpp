/*
 * Writes each new file under a hidden name and gathers the same bytes in memory, so that a commit
 * can either rename the hidden file or overwrite the old one in place. Create hands out a handle
 * that Write takes until Commit or Abandon ends it. A failed commit may leave a copy of the new
 * contents, which a later SaveCopy of the same name and contents returns instead of writing
 * another. A commit of exactly what is kept for a sudden end marks that as written.
 */
#include "host/posix/PosixDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "host/posix/SignalsHeld.h"
#include "host/posix/WriteAll.h"

namespace posix {

namespace {

constexpr int kTemporaryNameTries = 100;
constexpr int kCopyNameTries = 10;

// A directory the process may not create files in, where a file it may
// write could still be overwritten in place.
bool ForbidsNewFiles(int error) { return error == EACCES || error == EPERM || error == pc::kRefusesRemovals; }

// One try at a private copy in `directory`: its path, or why not.
pc::Disk::SavedCopy SaveCopyIn(const std::string& directory, const std::string& name, std::string_view contents) {
    pc::Disk::SavedCopy copy;
    copy.directory = directory;
    for (int attempt = 0; attempt < kCopyNameTries; ++attempt) {
        const std::string path = CopyPath(directory, name);
        int descriptor = -1;
        UndoStep undo = kNoUndo;
        {
            // Held so that no signal falls between making the file and registering its removal,
            // which would leave it behind.
            SignalsHeld held;
            descriptor = MakeCopy(path.c_str());
            if (descriptor >= 0) undo = RemoveOnFatalSignal(path.c_str());
        }
        copy.error = descriptor < 0 ? errno : FillCopy(descriptor, path.c_str(), contents);
        {
            SignalsHeld held;
            // Once whole, the copy must outlive a fatal signal; after a failed write FillCopy has
            // already unlinked it.
            ForgetUndo(undo);
        }
        if (copy.error == 0) copy.path = path;
        // Only a name already taken is worth another try, for which CopyPath draws new letters.
        if (copy.error != EEXIST) break;
    }
    return copy;
}

}  // namespace

PosixDisk::~PosixDisk() {
    ForgetSuddenEnd();
    while (!unfinished_.empty()) Abandon(unfinished_.begin()->first);
}

int PosixDisk::Create(const std::string& name, Handle& handle) {
    Unfinished file;
    file.plan.name = name;
    for (const std::string& directory : CopyDirectories()) file.plan.copies.push_back(CopyPath(directory, name));
    if (RefusesRemovals()) {
        file.createError = pc::kRefusesRemovals;
    } else {
        for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
            std::string temporaryName = TemporaryName(name, attempt);
            SignalsHeld held;
            const int descriptor =
                ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
            if (descriptor >= 0) {
                file.undo = RemoveOnFatalSignal(temporaryName.c_str());
                file.plan.temporaryName = std::move(temporaryName);
                file.descriptor = descriptor;
                break;
            }
            file.createError = errno;
            // A taken name moves on to the next number: .NAME.PID-0.tmp, then -1, up to -99.
            if (errno != EEXIST) break;
        }
    }
    // Without a hidden file a handle is still given when the directory was what refused and the
    // old file can be overwritten; Write then only gathers bytes for Commit. Another error, such
    // as a full disk, is returned at once.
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
    const Replaced replaced = PutInPlace(file.plan, file.descriptor, file.createError, file.bytes, file.undo);
    file.descriptor = -1;
    file.undo = kNoUndo;
    // The failed overwrite left a copy; its path is kept here because the entry that holds it is
    // erased below.
    if (replaced.how == Replaced::How::Failed && replaced.copy >= 0) {
        leftName_ = file.plan.name;
        leftContents_ = file.bytes;
        leftCopy_ = {file.plan.copies[std::size_t(replaced.copy)], {}, 0};
    }
    // Contents are compared as well as the name: committing other bytes under the same name leaves
    // the kept file still to be written.
    if (replaced.how != Replaced::How::Failed && suddenEnd_ && suddenEnd_->Name() == file.plan.name &&
        suddenEnd_->Contents() == file.bytes)
        suddenEnd_->MarkWritten();
    unfinished_.erase(found);
    return replaced.how == Replaced::How::Failed ? replaced.error : 0;
}

void PosixDisk::Abandon(Handle handle) noexcept {
    const auto file = unfinished_.find(handle);
    if (file == unfinished_.end()) return;
    if (file->second.descriptor >= 0) ::close(file->second.descriptor);
    Remove(handle);
}

void PosixDisk::Remove(Handle handle) noexcept {
    const auto file = unfinished_.find(handle);
    // Held so that no handler runs between the unlink and the forgetting, and acts on a name
    // already given up.
    SignalsHeld held;
    if (!file->second.plan.temporaryName.empty()) ::unlink(file->second.plan.temporaryName.c_str());
    ForgetUndo(file->second.undo);
    unfinished_.erase(file);
}

pc::Disk::SavedCopy PosixDisk::SaveCopy(const std::string& name, std::string_view contents) {
    if (!leftCopy_.path.empty() && leftName_ == name && leftContents_ == contents) {
        SavedCopy left = leftCopy_;
        // Handed out once; asking again writes a new copy.
        leftCopy_ = {};
        return left;
    }
    SavedCopy copy;
    std::string tried;
    int firstError = 0;
    for (const std::string& directory : CopyDirectories()) {
        copy = SaveCopyIn(directory, name, contents);
        if (copy.error == 0) return copy;
        // When /a and then /tmp fail for different reasons, the directory reads "/a (first reason)
        // or /tmp" and the error is the last one; for the same reason it reads "/a or /tmp".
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
    // Without this the new object would be built while the old one still exists, since the
    // assignment destroys the old one last.
    ForgetSuddenEnd();
    suddenEnd_ = std::make_unique<SuddenEndFile>(program_, name, contents, readable, notice);
}

void PosixDisk::ForgetSuddenEnd() noexcept { suddenEnd_.reset(); }

std::string PosixDisk::KeptFileWritten() const {
    return suddenEnd_ && suddenEnd_->Written() ? suddenEnd_->Notice() : std::string();
}

}  // namespace posix
