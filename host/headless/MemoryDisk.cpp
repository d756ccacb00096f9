/*
 * Models a disk with maps, including failures on demand. Bytes gather in unfinished_ from Create
 * on and move to files_ only when Commit succeeds. A step that Refuse has set fails with that
 * error on each later call, until Refuse sets another.
 */
#include "host/headless/MemoryDisk.h"

#include <cerrno>

namespace headless {

int MemoryDisk::Refused(Step step) const {
    const auto refusal = refusals_.find(step);
    return refusal == refusals_.end() ? 0 : refusal->second;
}

// An error of 0 lifts an earlier refusal, as Refused answers 0 for a step that may go ahead.
void MemoryDisk::Refuse(Step step, int error) { refusals_[step] = error; }

int MemoryDisk::Create(const std::string& name, Handle& handle) {
    if (const int error = Refused(Step::Create)) return error;
    handle = nextHandle_++;
    unfinished_[handle] = {name, {}};
    return 0;
}

int MemoryDisk::Write(Handle handle, std::string_view bytes) {
    const auto file = unfinished_.find(handle);
    if (file == unfinished_.end()) return EBADF;
    if (const int error = Refused(Step::Write)) return error;
    file->second.bytes += bytes;
    return 0;
}

int MemoryDisk::Commit(Handle handle) {
    const auto file = unfinished_.find(handle);
    if (file == unfinished_.end()) return EBADF;
    const int error = Refused(Step::Commit);
    // A kept file with another name or other contents stays. The comparison must come before the
    // bytes are moved out below.
    if (error == 0 && kept_ && kept_->name == file->second.name && kept_->contents == file->second.bytes)
        kept_.reset();  // safely written: nothing to do on a sudden end
    if (error == 0) files_[file->second.name] = std::move(file->second.bytes);
    // A refused commit uses up the handle too, so a second Commit gets EBADF.
    unfinished_.erase(file);
    return error;
}

void MemoryDisk::Abandon(Handle handle) noexcept { unfinished_.erase(handle); }

pc::Disk::SavedCopy MemoryDisk::SaveCopy(const std::string& name, std::string_view contents) {
    SavedCopy copy;
    copy.directory = kCopyDirectory;
    copy.error = Refused(Step::SaveCopy);
    if (copy.error != 0) return copy;
    copy.path = copy.directory + "/" + name;
    copies_[copy.path] = contents;
    return copy;
}

void MemoryDisk::KeepOnSuddenEnd(const std::string& name, std::string_view contents, std::string_view readable,
                                 std::string_view notice) {
    kept_ = Kept{name, std::string(contents), std::string(readable), std::string(notice)};
}

}  // namespace headless
