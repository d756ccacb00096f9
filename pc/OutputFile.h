#pragma once

#include <string>
#include <string_view>

#include "pc/SourceLocation.h"

namespace pc {

// A file of the current directory written whole or not at all. The bytes go to
// a temporary file beside it; closing flushes that to disk and renames it over
// the final name, so an earlier file of that name stays untouched until the
// new one is complete, and a failure never leaves a partial file behind.
//
// Every operation is checked: on a failure the temporary file is removed and
// the program halts with the host's error number as its runtime error, at the
// caller's line. The halt's notice names the file and the reason, and where
// the intended contents were saved instead, if the writer gave them.
class OutputFile {
public:
    // name: a bare file name in the host's encoding. contents: the whole of
    // what the file is to hold, if the writer knows it up front; should the
    // file fail, that is saved to a new private file in the temporary
    // directory ($TMPDIR, else /tmp), so that nothing is lost.
    explicit OutputFile(std::string name, std::string contents = {},
                        SourceLocation where = SourceLocation::current());
    ~OutputFile();  // an output never closed is abandoned: the temporary file goes

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view bytes, SourceLocation where = SourceLocation::current());
    void Close(SourceLocation where = SourceLocation::current());

    // Removes the file that is being written, if any: for a fatal signal's
    // handler, so it is async-signal-safe.
    static void RemoveUnfinished() noexcept;

private:
    [[noreturn]] void Fail(int error, SourceLocation where);
    void Abandon();

    std::string name_;
    std::string temporaryName_;
    std::string contents_;
    int descriptor_ = -1;
};

}  // namespace pc
