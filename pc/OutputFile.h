#pragma once

#include <string>
#include <string_view>

namespace pc {

// A file of the current directory written whole or not at all. The bytes go to
// a temporary file beside it; closing flushes that to disk and renames it over
// the final name, so an earlier file of that name stays untouched until the
// new one is complete, and a failure never leaves a partial file behind.
//
// Every operation is checked: on a failure the temporary file is removed and
// the program halts with the host's error number as its runtime error.
class OutputFile {
public:
    // name: a bare file name in the host's encoding.
    explicit OutputFile(std::string name);
    ~OutputFile();  // an output never closed is abandoned: the temporary file goes

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view bytes);
    void Close();

private:
    [[noreturn]] void Fail(int error);
    void Abandon();

    std::string name_;
    std::string temporaryName_;
    int descriptor_ = -1;
};

}  // namespace pc
