#pragma once

#include <string>
#include <string_view>

namespace pc {

// The error a disk gives for a new file in a directory that takes files but
// refuses their removal (append-only), where no file can be written whole or
// not at all. Beyond every system's error number, so that its exit status is
// its own.
inline constexpr int kRefusesRemovals = 254;

// The host's file system, as the PC's file service meets it. A file is
// written whole under a name of the host's choosing and put in place under
// its own name only once it is complete, so an earlier file of that name
// stays as it was until then (a host that must overwrite it in place instead,
// to keep what it was, saves a copy first). Every call answers 0 or the
// host's error number (errno's values), which the program reports as its
// runtime error.
class Disk {
public:
    using Handle = int;

    virtual ~Disk() = default;

    // A new file that is to become `name`, a bare name in the host's encoding.
    virtual int Create(const std::string& name, Handle& handle) = 0;
    virtual int Write(Handle handle, std::string_view bytes) = 0;
    // Complete: flushed and put in place under its name. The handle is done.
    virtual int Commit(Handle handle) = 0;
    // Never to be complete: what was written goes. The handle is done.
    virtual void Abandon(Handle handle) noexcept = 0;

    // Where the whole of `contents` went instead when `name` failed.
    struct SavedCopy {
        std::string path;       // the copy; empty if none could be saved
        std::string directory;  // where it went, or was to go
        int error = 0;          // why it could not be saved
    };
    virtual SavedCopy SaveCopy(const std::string& name, std::string_view contents) = 0;

    // A file that is finished but is to be written only later: should the
    // process be ended by a signal meanwhile, the host writes `contents` as
    // `name` on its way out, where it can, else keeps them elsewhere, and
    // tells the user in one line. `readable` is the same as the user reads
    // it, for when no file can be written; `notice` what the user is told
    // once the file is written. It is kept through the writing of `name`:
    // once a commit of it puts those contents in place, a sudden end only
    // tells the user so. One at a time: a new one replaces the last. Every
    // disk says what it does with it, so a wrapper cannot drop it unseen.
    virtual void KeepOnSuddenEnd(const std::string& name, std::string_view contents,
                                 std::string_view readable, std::string_view notice) = 0;
    // Nothing is to be written on a sudden end any more.
    virtual void ForgetSuddenEnd() noexcept = 0;
};

}  // namespace pc
