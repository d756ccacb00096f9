#pragma once

#include <stdexcept>
#include <string>

#include "pc/SourceLocation.h"

namespace pc {

// Stops the program: an output check that failed, or Ctrl-Break. Only main
// catches it, once the host has restored the terminal.
class ProgramHalt : public std::runtime_error {
public:
    ProgramHalt(int exitStatus, std::string report)
        : std::runtime_error(report), exitStatus_(exitStatus), report_(std::move(report)) {}

    int ExitStatus() const { return exitStatus_; }
    const std::string& Report() const { return report_; }

private:
    int exitStatus_;
    std::string report_;
};

// "Runtime error 005 at file.cpp:12." followed by CR LF.
std::string RuntimeErrorReport(int code, const SourceLocation& where);

[[noreturn]] void HaltWithRuntimeError(int code,
                                       SourceLocation where = SourceLocation::current());

}  // namespace pc
