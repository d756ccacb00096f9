#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

// Runs `command` with sh and gives its exit status (-1 when it did not exit)
// and what it wrote to standard output; `2>&1` in the command adds its errors.
struct ShellOutcome {
    int status = -1;
    std::string output;
};

inline ShellOutcome RunShell(const std::string& command) {
    ShellOutcome outcome;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        while (std::size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe))
            outcome.output.append(buffer.data(), count);
        const int status = ::pclose(pipe);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return outcome;
}
