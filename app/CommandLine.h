#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

// What the command line asks for, read the way GNU tools read theirs:
// options in any order and abbreviated while unique, "--" ending them,
// --help and --version answered as soon as they are met.

enum class CommandAction { Run, RunInWindow, PrintReport, Help, Version, Refuse, ServeTelnet, ServeDoor, Reports };

struct CommandLine {
    CommandAction action = CommandAction::Run;
    std::string reportFile;  // for PrintReport
    std::string refusal;     // for Refuse: why, in one line
    std::string dropFile;    // for ServeDoor
    std::string reports;     // for ServeTelnet and ServeDoor: where callers' reports go
};

// One caller's session (--telnet, --door), not the user at this terminal.
inline bool ServesACaller(const CommandLine& command) {
    return command.action == CommandAction::ServeTelnet || command.action == CommandAction::ServeDoor;
}

CommandLine ReadCommandLine(int argc, char** argv);

// The facts --help and the manual page both give about each option; the
// environment's are the process's (host/posix/EnvironmentVariables.h).
struct OptionFact {
    CommandAction action;
    std::string_view name;      // without its "--"
    char letter;                // its short form, or 0
    std::string_view argument;  // what it takes, or empty
    std::string_view help;      // --help's one line
};

std::span<const OptionFact> OptionFacts();

// "usage: smiapp [--window | ...]\n"
std::string UsageLine();
// One screen of 80x24: each option and each variable in a line; the manual
// page tells the rest.
std::string HelpText();
// The manual page's ENVIRONMENT section, in roff, as doc/smiapp.1 has it.
std::string ManualEnvironmentSection();
std::string VersionText();

// Writes `text` to `out` and makes sure it arrived: on failure says so on
// stderr, naming `what`. Returns the exit status, 0 or 1.
int WriteAnswer(std::FILE* out, std::string_view text, std::string_view what);
