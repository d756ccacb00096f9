#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "host/posix/FatalSignalUndo.h"

namespace posix {

// How a complete new file takes the place of the one standing under its name
// without widening it or cutting its links, the one way for the disk's commit
// and for a sudden end alike. The new file is written under a hidden name
// beside its own (".NAME.PID-N.tmp"), takes the old one's mode, owner, group,
// ACL and other extended attributes, and is renamed over it. Where a rename
// would lose something (other hard links, an owner or an attribute the
// process cannot give), or no hidden file may be made (a directory that takes
// no new files, or refuses their removal: an append-only one), the old file
// is overwritten in place instead, under a lock so that two writers never
// mix, with a copy of the new one saved first. A symbolic link under the name
// is never followed: a rename replaces the link itself.
//
// Every path is worked out ahead, in a plan; carrying a plan out is
// async-signal-safe, for a fatal signal's handler replaces files this way too.

struct Standing {
    bool exists = false;   // anything at all under the name
    bool regular = false;  // a regular file, not reached through a link
    struct stat status {};
};
Standing WhatStands(const char* name);

// The process may open the regular file standing under `name` for writing.
bool MayOverwrite(const char* name, const Standing& standing);

// ".NAME.PID-N.tmp": where the new file is written before it takes its name.
std::string TemporaryName(const std::string& name, int attempt);

// "DIR/STEM-XXXXXX.EXT" for the file NAME: where a copy of it is saved, the
// six X random letters. `unique` fills them instead where given.
std::string CopyPath(const std::string& directory, const std::string& name, std::string_view unique = {});
// Where copies go: $TMPDIR when set, then /tmp.
std::vector<std::string> CopyDirectories();
// Saves `contents` as a new private file (mode 0600) under `path`, never over
// anything standing there: 0, or the error number. Async-signal-safe. In two
// steps for whoever registers the new file's removal between them: the file
// made (its descriptor, or -1 with errno), then written, flushed and closed
// (0, or the error number, the file removed).
int SaveCopyAs(const char* path, std::string_view contents);
int MakeCopy(const char* path);
int FillCopy(int descriptor, const char* path, std::string_view contents);

// The current directory takes files but refuses their removal (append-only),
// so that no hidden file may be made there.
bool RefusesRemovals();

struct ReplacementPlan {
    std::string name;
    std::string temporaryName;        // the hidden file's name; empty where none may be made
    std::vector<std::string> copies;  // where a copy may go before an overwrite in place, in order
};

struct Replaced {
    enum class How { Renamed, Overwritten, Failed };
    How how = How::Failed;
    int error = 0;  // why it failed
    int copy = -1;  // a failed overwrite in place left this copy of the new contents
};

// Puts `contents` in place of `plan.name`. They were written whole to the
// hidden file, open as `descriptor` (closed here), or there is none (-1,
// `whyNone` the error number). The hidden file is gone afterwards, and its
// removal on a fatal signal (`hiddenUndo`) forgotten at the same moment.
// Async-signal-safe.
Replaced PutInPlace(const ReplacementPlan& plan, int descriptor, int whyNone, std::string_view contents,
                    UndoStep hiddenUndo = kNoUndo);

}  // namespace posix
