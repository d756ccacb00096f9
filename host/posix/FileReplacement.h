#pragma once

#include <string_view>
#include <sys/stat.h>

namespace posix {

// How a complete new file takes the place of the one standing under its name
// without widening it or cutting its links: the new file takes the old one's
// mode, owner and group and is renamed over it; where a rename would lose
// something (other hard links, an owner the process cannot give), the old
// file is overwritten in place instead. A symbolic link under the name is
// never followed: a rename replaces the link itself.
//
// Every function is async-signal-safe, for a fatal signal's handler writes
// files this way too.

struct Standing {
    bool exists = false;   // anything at all under the name
    bool regular = false;  // a regular file, not reached through a link
    struct stat status {};
};
Standing WhatStands(const char* name);

// Gives the new file, open as `descriptor`, the mode (less any set-id bit:
// the contents are new), owner and group of the regular file standing, as
// far as the process may; a group it may not give is let go. False when a
// rename would still lose something, so that overwriting in place is the way
// to keep it.
bool TakeOverAttributes(int descriptor, const Standing& standing);

// The process may open the regular file standing under `name` for writing.
bool MayOverwrite(const char* name, const Standing& standing);

// Writes `contents` over the regular file that stood under `name`, in place:
// its room taken first where the file system can (a full disk then changes
// nothing), from its start, cut to the new length, flushed. 0, or the error
// number; EBUSY when something else stands there by now. A failure past the
// first write may leave the file part old, part new: save a copy first.
int OverwriteInPlace(const char* name, const Standing& standing, std::string_view contents);

}  // namespace posix
