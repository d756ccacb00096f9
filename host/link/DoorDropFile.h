#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// A door's drop file, DOOR32.SYS: one value a line, written by the BBS for
// the caller it hands over.
namespace bbs {

enum class CommType { Local, Serial, Telnet };

struct DoorDrop {
    CommType comm = CommType::Local;
    int handle = -1;         // the connection's descriptor (telnet)
    std::string callerName;  // the caller's handle on the board
    int minutesLeft = 0;
    int emulation = 0;       // 0 plain ASCII, 1 ANSI, ...
};

// What a drop file says, or why it says nothing usable, in one line.
std::variant<DoorDrop, std::string> ReadDoorDrop(std::string_view text);

// Why a door cannot run for this caller, if it cannot, in one line for the caller.
std::optional<std::string> DoorRefusal(const DoorDrop& drop);

}  // namespace bbs
