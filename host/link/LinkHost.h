#pragma once

#include <functional>
#include <memory>
#include <string>

#include "pc/Host.h"

// One caller's session: over telnet on standard input and output (inetd,
// systemd's Accept=yes, socat), or as a door on the connection a DOOR32.SYS
// names. Each caller's report goes into a directory of its own under the
// reports directory, and the session's end is one line on standard error.
namespace bbs {

struct CallerHost {
    std::unique_ptr<pc::Host> host;
    std::function<void()> restore;  // the caller's terminal back, and the journal's line
};

// Throw std::runtime_error with a line for the user when there is no session
// to run (a door refused says so to the caller too).
CallerHost OpenTelnetCaller(const std::string& reports);
CallerHost OpenDoorCaller(const std::string& dropFile, const std::string& reports);

}  // namespace bbs
