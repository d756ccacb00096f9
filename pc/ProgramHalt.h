#pragma once

#include <stdexcept>
#include <string>

#include "pc/SourceLocation.h"

namespace pc {

// Stops the program: an output check that failed, or Ctrl-Break. Only main
// catches it, once the host has restored the terminal.
class ProgramHalt : public std::runtime_error {
public:
    ProgramHalt(int exitStatus, std::string report, std::string notice = {}, std::string lastCopy = {})
        : std::runtime_error(report),
          exitStatus_(exitStatus),
          report_(std::move(report)),
          notice_(std::move(notice)),
          lastCopy_(std::move(lastCopy)) {}

    int ExitStatus() const { return exitStatus_; }
    // What the program itself printed last, for standard output.
    const std::string& Report() const { return report_; }
    // One line for the user on standard error, without the program's name;
    // empty when the report says it all.
    const std::string& Notice() const { return notice_; }
    // A file that could be saved nowhere, as the user reads it: for standard
    // output after the report, the last place left to keep it. Mostly empty.
    const std::string& LastCopy() const { return lastCopy_; }

private:
    int exitStatus_;
    std::string report_;
    std::string notice_;
    std::string lastCopy_;
};

// Ctrl-Break: "^C", exit status 255.
[[noreturn]] void HaltOnBreak();

// A runtime error (below) with one line for the user on standard error.
[[noreturn]] void HaltWithRuntimeError(int code, std::string notice,
                                       SourceLocation where = SourceLocation::current());

// "Runtime error 005 at file.cpp:12." followed by CR LF.
std::string RuntimeErrorReport(int code, const SourceLocation& where);

[[noreturn]] void HaltWithRuntimeError(int code,
                                       SourceLocation where = SourceLocation::current());

}  // namespace pc
