#pragma once

#include <string>
#include <string_view>

#include "pc/Disk.h"
#include "pc/SourceLocation.h"

namespace pc {

// A file written whole or not at all, on the disk the host supplies (see
// Disk): an earlier file of that name stays untouched until the new one is
// complete, and a failure never leaves a partial file behind.
//
// Every operation is checked: on a failure what was begun goes and the
// program halts with the host's error number as its runtime error, at the
// caller's line. The halt's notice names the file and the reason, and where
// the intended contents were kept instead, if the writer gave them: saved
// elsewhere by the disk, or, where the disk can save nothing, printed on
// standard output (ProgramHalt::LastCopy).
class OutputFile {
public:
    // name: a bare file name in the host's encoding. contents: the whole of
    // what the file is to hold, if the writer knows it up front, and
    // readable: the same as the user reads it (for standard output); should
    // the file fail, they are kept, so that nothing is lost.
    explicit OutputFile(std::string name, std::string contents = {}, std::string readable = {},
                        SourceLocation where = SourceLocation::current());
    ~OutputFile();  // an output never closed is abandoned

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view bytes, SourceLocation where = SourceLocation::current());
    void Close(SourceLocation where = SourceLocation::current());

private:
    [[noreturn]] void Fail(int error, SourceLocation where);
    void Abandon() noexcept;

    Disk& disk_;
    std::string name_;
    std::string contents_;
    std::string readable_;
    Disk::Handle handle_ = 0;
    bool open_ = false;
};

// A finished file that the program writes only later (after a last key, say):
// from here a sudden end of the process writes it on the way out, as the
// host's disk can (Disk::KeepOnSuddenEnd), through its own writing, until a
// commit has put it in place or it is forgotten.
void KeepOnSuddenEnd(const std::string& name, std::string_view contents, std::string_view readable,
                     std::string_view notice);
void ForgetSuddenEnd() noexcept;

}  // namespace pc
