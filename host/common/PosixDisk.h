#pragma once

#include <map>
#include <string>
#include <string_view>

#include "host/common/FatalSignalUndo.h"
#include "pc/Disk.h"

namespace common {

// The current directory of a POSIX file system as the PC's disk. A file is
// written under a hidden name beside its own, unlike any the program gives
// (".NAME.PID-N.tmp"), created anew with mode 0666 for the umask to trim; a
// commit flushes it to the disk and renames it over its name, then syncs the
// directory. Until then a fatal signal removes it. A copy is saved as a new
// private file in $TMPDIR, else /tmp, under a name of its own that ends as
// the file's did (My_BBS-x4Gq2a.APP).
class PosixDisk final : public pc::Disk {
public:
    PosixDisk() = default;
    ~PosixDisk() override;  // what is unfinished goes
    PosixDisk(const PosixDisk&) = delete;
    PosixDisk& operator=(const PosixDisk&) = delete;

    int Create(const std::string& name, Handle& handle) override;
    int Write(Handle handle, std::string_view bytes) override;
    int Commit(Handle handle) override;
    void Abandon(Handle handle) noexcept override;
    SavedCopy SaveCopy(const std::string& name, std::string_view contents) override;

private:
    struct Unfinished {
        std::string name;
        std::string temporaryName;
        UndoStep undo = kNoUndo;
    };
    // Removes the temporary file and forgets it; the descriptor is closed already.
    void Remove(Handle handle) noexcept;

    std::map<Handle, Unfinished> unfinished_;  // by descriptor
};

}  // namespace common
