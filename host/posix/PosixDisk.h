#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/posix/FatalSignalUndo.h"
#include "host/posix/FileReplacement.h"
#include "host/posix/SuddenEndFile.h"
#include "pc/Disk.h"

namespace posix {

// The current directory of a POSIX file system as the PC's disk.
//
// A file is written under a hidden name beside its own, unlike any the
// program gives (".NAME.PID-N.tmp"), created anew with mode 0666 for the
// umask to trim, and replaces the file of its name as FileReplacement.h
// says. Until then a fatal signal removes it. A directory that refuses
// removals (append-only) gets no hidden file: an earlier file the process
// may write is overwritten in place, and a new one is refused
// (pc::kRefusesRemovals), for the program to save a copy instead.
//
// A copy is saved as a new private file in $TMPDIR, else /tmp (also when
// $TMPDIR cannot take it), under a name of its own that ends as the file's
// did (My_BBS-x4Gq2a.APP). A file kept for a sudden end is a SuddenEndFile,
// whose line on standard error is signed with `program`.
class PosixDisk final : public pc::Disk {
public:
    explicit PosixDisk(std::string program = "smiapp") : program_(std::move(program)) {}
    ~PosixDisk() override;  // what is unfinished goes
    PosixDisk(const PosixDisk&) = delete;
    PosixDisk& operator=(const PosixDisk&) = delete;

    int Create(const std::string& name, Handle& handle) override;
    int Write(Handle handle, std::string_view bytes) override;
    int Commit(Handle handle) override;
    void Abandon(Handle handle) noexcept override;
    SavedCopy SaveCopy(const std::string& name, std::string_view contents) override;
    void KeepOnSuddenEnd(const std::string& name, std::string_view contents, std::string_view readable,
                         std::string_view notice) override;
    void ForgetSuddenEnd() noexcept override;

    // The notice of the file kept for a sudden end once a commit put it in
    // place; empty before.
    std::string KeptFileWritten() const;

private:
    struct Unfinished {
        ReplacementPlan plan;
        int descriptor = -1;
        int createError = 0;  // why there is no hidden file
        std::string bytes;    // all that was written, for an overwrite in place
        UndoStep undo = kNoUndo;
    };
    // Removes the hidden file, if any, and forgets it; the descriptor is closed already.
    void Remove(Handle handle) noexcept;

    std::string program_;
    std::map<Handle, Unfinished> unfinished_;
    Handle nextHandle_ = 1;
    // The copy an overwrite in place left when it failed, for SaveCopy to name.
    std::string leftName_;
    std::string leftContents_;
    SavedCopy leftCopy_;
    std::unique_ptr<SuddenEndFile> suddenEnd_;
};

}  // namespace posix
