// DOOR32.SYS as a BBS writes it, and what a door must refuse.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "host/link/DoorDropFile.h"
#include "tests/support/CaseTable.h"

namespace {

// Builds an eleven-line file in which only the four fields the cases vary come from the caller.
// Every line, the last included, gets the same ending, so passing "\n" as the last argument gives
// the whole file LF ends.
std::string DropFile(const std::string& comm, const std::string& handle, const std::string& left,
                     const std::string& emulation, const std::string& end = "\r\n") {
    // The sixth and seventh lines differ on purpose: the test expects the seventh as the caller's
    // name, so a reader that takes the line before it fails.
    const std::string lines[] = {comm, handle, "38400", "Mystic 1.12", "17", "Jane Sysop", "Dark Jane", "100",
                                 left, emulation, "3"};
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

}  // namespace

TEST(DoorDropFile, Reads) {
    struct Case {
        const char* name;
        std::string text;
        // When this is false, ReadDoorDrop must return its message instead of a drop, and the
        // fields below are not looked at; those rows fill them with {} and 0.
        bool read;
        bbs::CommType comm;
        int handle, minutes, emulation;
        // Concerns only files that were read: emulation 0 parses well and is then turned down by
        // DoorRefusal.
        bool refused;
    };
    // The nine-line text breaks off after the time left, 42, so the emulation line is missing.
    const Case cases[] = {
        {"a telnet caller", DropFile("2", "5", "42", "1"), true, bbs::CommType::Telnet, 5, 42, 1, false},
        {"LF line ends", DropFile("2", "7", "9", "1", "\n"), true, bbs::CommType::Telnet, 7, 9, 1, false},
        {"the local console", DropFile("0", "0", "60", "1"), true, bbs::CommType::Local, 0, 60, 1, false},
        {"plain ASCII is refused", DropFile("2", "5", "42", "0"), true, bbs::CommType::Telnet, 5, 42, 0, true},
        {"a serial line is refused", DropFile("1", "1", "42", "1"), true, bbs::CommType::Serial, 1, 42, 1, true},
        {"no time left is refused", DropFile("2", "5", "0", "1"), true, bbs::CommType::Telnet, 5, 0, 1, true},
        {"a comm type of 3", DropFile("3", "5", "42", "1"), false, {}, 0, 0, 0, false},
        {"a handle that is no number", DropFile("2", "five", "42", "1"), false, {}, 0, 0, 0, false},
        {"a negative time left", DropFile("2", "5", "-1", "1"), false, {}, 0, 0, 0, false},
        {"nine lines", "2\r\n5\r\n38400\r\nX\r\n1\r\nA\r\nB\r\n10\r\n42\r\n", false, {}, 0, 0, 0, false},
        {"empty", "", false, {}, 0, 0, 0, false},
    };
    ForEachCase(cases, [](const Case& c) {
        const auto read = bbs::ReadDoorDrop(c.text);
        // Must be an ASSERT, since std::get below throws if the variant holds the other
        // alternative.
        ASSERT_EQ(std::holds_alternative<bbs::DoorDrop>(read), c.read);
        if (!c.read) {
            const std::string& why = std::get<std::string>(read);
            EXPECT_FALSE(why.empty());
            EXPECT_EQ(why.find('\n'), std::string::npos) << "one line";
            return;
        }
        const bbs::DoorDrop& drop = std::get<bbs::DoorDrop>(read);
        EXPECT_EQ(drop.comm, c.comm);
        EXPECT_EQ(drop.handle, c.handle);
        EXPECT_EQ(drop.minutesLeft, c.minutes);
        EXPECT_EQ(drop.emulation, c.emulation);
        EXPECT_EQ(drop.callerName, "Dark Jane");
        const auto refusal = bbs::DoorRefusal(drop);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            EXPECT_EQ(refusal->find('\n'), std::string::npos) << "one line";
        }
    });
}
