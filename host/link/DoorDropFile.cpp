/*
 * Turns the text of a DOOR32.SYS into a checked DoorDrop, then judges whether a door can serve
 * that caller. The text is cut into lines, the numeric ones are parsed strictly, and the first
 * value out of range ends the reading with a message in place of the struct. DoorRefusal takes a
 * struct that has passed those checks.
 */
#include "host/link/DoorDropFile.h"

#include <charconv>
#include <vector>

namespace bbs {

namespace {

constexpr std::size_t kLinesNeeded = 10;

// The views point into the text, which must outlive them. Reading stops after ten lines, and a
// final newline adds no empty line: "a\nb\n" gives two.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty() && lines.size() < kLinesNeeded) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

std::optional<int> Number(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    int value = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: " 25 " gives 25, while "25x", an empty line and a number too
    // large for int give nothing.
    if (text.empty() || error != std::errc() || at != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::variant<DoorDrop, std::string> ReadDoorDrop(std::string_view text) {
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.size() < kLinesNeeded)
        return "the drop file has " + std::to_string(lines.size()) + " lines, not the " +
               std::to_string(kLinesNeeded) + " of DOOR32.SYS";
    DoorDrop drop;
    // The indices count from zero: lines[8] is the ninth line.
    const std::optional<int> comm = Number(lines[0]), handle = Number(lines[1]), left = Number(lines[8]),
                             emulation = Number(lines[9]);
    if (!comm || *comm < 0 || *comm > 2) return "the drop file's comm type is not 0, 1 or 2";
    if (!handle || *handle < 0) return "the drop file's comm handle is no descriptor";
    if (!left || *left < 0) return "the drop file's time left is no number of minutes";
    if (!emulation || *emulation < 0) return "the drop file's emulation is no number";
    drop.comm = *comm == 0 ? CommType::Local : *comm == 1 ? CommType::Serial : CommType::Telnet;
    drop.handle = *handle;
    drop.callerName = std::string(lines[6]);
    drop.minutesLeft = *left;
    drop.emulation = *emulation;
    return drop;
}

std::optional<std::string> DoorRefusal(const DoorDrop& drop) {
    // Only the first reason that applies is told.
    if (drop.emulation == 0) return "This door needs ANSI graphics: set your terminal to ANSI and call again.";
    if (drop.comm == CommType::Serial) return "This door runs over telnet or on the local console, not a serial line.";
    if (drop.minutesLeft == 0) return "You have no time left today.";
    return std::nullopt;
}

}  // namespace bbs
