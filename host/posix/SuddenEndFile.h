#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/posix/FatalSignalUndo.h"
#include "host/posix/FileReplacement.h"

namespace posix {

// A finished file that the program is to write only later, kept ready for a
// fatal signal that ends the process first: every name and line is made here,
// so that on the way out the handler only calls the system. It puts the file
// in place as the disk's commit would (FileReplacement); else saves a copy in
// the first of `copyDirectories` that takes it; else prints its readable form
// on standard output. One line on standard error says which. Writes to the
// terminal wait briefly at most: a stalled one must not hold the process.
class SuddenEndFile {
public:
    SuddenEndFile(std::string_view program, const std::string& name, std::string_view contents,
                  std::string_view readable, std::string_view notice,
                  const std::vector<std::string>& copyDirectories);
    ~SuddenEndFile();  // no longer written on a fatal signal
    SuddenEndFile(const SuddenEndFile&) = delete;
    SuddenEndFile& operator=(const SuddenEndFile&) = delete;

    // What the handler does. Async-signal-safe.
    void Write() const noexcept;

private:
    enum class Renamed { Yes, OverwriteInstead, No };
    Renamed RenameIntoPlace(const Standing& standing) const noexcept;
    int SaveACopy() const noexcept;  // which copy, or -1

    std::string name_;
    std::string temporaryName_;
    std::string contents_;
    std::string readable_;
    std::vector<std::string> copies_;
    std::string written_;               // the line once the file is in place
    std::vector<std::string> copied_;   // the line for each copy
    std::string printed_;               // the line when it went to standard output
    UndoStep undo_ = kNoUndo;
};

// "DIR/STEM-XXXXXX.EXT" for the file NAME: where a copy of it is saved.
// `unique` fills the six X.
std::string CopyPath(const std::string& directory, const std::string& name, std::string_view unique);

// Where copies go: $TMPDIR when set, then /tmp.
std::vector<std::string> CopyDirectories();

// Writes what it can of `bytes` within about half a second. Async-signal-safe.
void WriteBriefly(int descriptor, std::string_view bytes) noexcept;

}  // namespace posix
