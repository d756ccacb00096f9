#pragma once

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "host/posix/FatalSignalUndo.h"
#include "host/posix/FileReplacement.h"

namespace posix {

// A finished file that the program is to write, kept ready for a fatal
// signal that ends the process before it is safely on disk: every name, line
// and descriptor is made here, so that on the way out the handler only calls
// the system. It puts the file in place as the disk's commit does (the same
// plan, FileReplacement.h); else saves a copy in the first of the copy
// directories that takes it; else prints its readable form on standard
// output. One line on standard error says which. Once the disk has put the
// file in place itself, the handler only says so. Writes to a terminal wait
// briefly at most: a stalled one must not hold the process.
class SuddenEndFile {
public:
    SuddenEndFile(std::string_view program, const std::string& name, std::string_view contents,
                  std::string_view readable, std::string_view notice);
    ~SuddenEndFile();  // no longer written on a fatal signal
    SuddenEndFile(const SuddenEndFile&) = delete;
    SuddenEndFile& operator=(const SuddenEndFile&) = delete;

    const std::string& Name() const { return plan_.name; }
    const std::string& Contents() const { return contents_; }
    const std::string& Notice() const { return notice_; }
    // The file is on disk: a sudden end only says so.
    void MarkWritten() noexcept { written_ = 1; }
    bool Written() const { return written_ != 0; }

    // What the handler does. Async-signal-safe.
    void Write() const noexcept;

private:
    ReplacementPlan plan_;
    std::string contents_;
    std::string readable_;
    std::string notice_;
    std::string wrote_;                // the line once the file is in place
    std::vector<std::string> copied_;  // the line for each copy
    std::string printed_;              // the line when it went to standard output
    volatile std::sig_atomic_t written_ = 0;
    UndoStep undo_ = kNoUndo;
};

}  // namespace posix
