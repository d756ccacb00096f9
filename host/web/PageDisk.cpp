/*
 * Passes each call to the disk underneath and keeps a copy of the bytes it accepted, by handle,
 * until Commit offers them or Abandon drops them. SaveCopy keeps no copy, so nothing is offered
 * for it.
 */
#include "host/web/PageDisk.h"

namespace web {

int PageDisk::Create(const std::string& name, Handle& handle) {
    const int error = files_.Create(name, handle);
    if (error == 0) written_[handle] = {name, {}};
    return error;
}

int PageDisk::Write(Handle handle, std::string_view bytes) {
    const int error = files_.Write(handle, bytes);
    if (error == 0) written_[handle].bytes += bytes;
    return error;
}

int PageDisk::Commit(Handle handle) {
    const int error = files_.Commit(handle);
    const auto file = written_.find(handle);
    if (file == written_.end()) return error;
    // Moved out and erased before the offer, so the entry is gone even when the commit failed.
    const Written written = std::move(file->second);
    written_.erase(file);
    if (error == 0) offer_(written.name, written.bytes);
    return error;
}

void PageDisk::Abandon(Handle handle) noexcept {
    files_.Abandon(handle);
    written_.erase(handle);
}

pc::Disk::SavedCopy PageDisk::SaveCopy(const std::string& name, std::string_view contents) {
    return files_.SaveCopy(name, contents);
}

}  // namespace web
