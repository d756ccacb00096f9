#pragma once

#include <optional>
#include <string>

#include "app/CommandLine.h"

// What the command line asks that is not a run: the help, the version, a
// refusal, a saved report printed. Returns the exit status, or nothing when
// the program is to run.
std::optional<int> AnswerCommandLine(const CommandLine& command);

// Writes the report saved in `path` to standard output in UTF-8, or says in
// one line why not. Returns the exit status.
int PrintReport(const std::string& path);
