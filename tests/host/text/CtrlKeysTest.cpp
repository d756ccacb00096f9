/*
 * Checks text::CtrlKeyOf, which turns the character of a key held with Ctrl into a key event, or
 * into nothing where Ctrl has no effect. One table holds a character and the expected result per
 * row, and the single test runs each row through ForEachCase. It compares optionals, so a row that
 * expects nothing fails if an event is given.
 */
#include <gtest/gtest.h>

#include <optional>

#include "host/text/CtrlKeys.h"
#include "tests/support/CaseTable.h"

using pc::KeyEvent;

namespace {

// A control code as a plain character key: 'z' is 0x7A, and its low five bits give Ctrl-Z's 0x1A.
// Rows whose code belongs to a named key, such as Tab, use pc::key instead.
KeyEvent Code(std::uint8_t c) { return {pc::CharacterKey(c), false}; }

struct CtrlCase {
    const char* name;
    char key;
    std::optional<KeyEvent> event;  // none: Ctrl changes nothing
};

// The keys where hosts used to part ways, and the keys that are keys of their own.
const CtrlCase kCtrlCases[] = {
    {"Ctrl-A", 'a', Code(0x01)},
    {"Ctrl-Shift-A is Ctrl-A", 'A', Code(0x01)},
    {"Ctrl-Z", 'z', Code(0x1A)},
    {"Ctrl-C is Ctrl-Break", 'c', pc::BreakEvent},
    {"Ctrl-H is Backspace", 'h', KeyEvent{pc::key::Backspace}},
    {"Ctrl-I is Tab", 'i', KeyEvent{pc::key::Tab}},
    {"Ctrl-J is Ctrl-Enter", 'j', KeyEvent{pc::key::CtrlEnter}},
    {"Ctrl-M is Enter", 'm', KeyEvent{pc::key::Enter}},
    {"Ctrl-2 is Ctrl-@", '2', KeyEvent{pc::key::CtrlAt}},
    {"Ctrl-Space is Ctrl-@", ' ', KeyEvent{pc::key::CtrlAt}},
    {"Ctrl-3 is Escape, as Ctrl-[", '3', KeyEvent{pc::key::Escape}},
    {"Ctrl-[", '[', KeyEvent{pc::key::Escape}},
    {"Ctrl-4 is Ctrl-\\", '4', Code(0x1C)},
    {"Ctrl-5 is Ctrl-]", '5', Code(0x1D)},
    {"Ctrl-6 is Ctrl-^", '6', Code(0x1E)},
    {"Ctrl-~ is Ctrl-^", '~', Code(0x1E)},
    {"Ctrl-7 is Ctrl-_", '7', Code(0x1F)},
    {"Ctrl-/ is Ctrl-_", '/', Code(0x1F)},
    {"Ctrl-8 is Backspace, as 0x7F", '8', KeyEvent{pc::key::Backspace}},
    {"Ctrl-1 changes nothing", '1', std::nullopt},
    {"Ctrl-9 changes nothing", '9', std::nullopt},
    {"Ctrl-= changes nothing", '=', std::nullopt},
    {"Ctrl-` changes nothing", '`', std::nullopt},
};

TEST(CtrlKeys, CtrlWithACharacterGivesItsControlCodesKey) {
    ForEachCase(kCtrlCases, [](const CtrlCase& c) { EXPECT_EQ(text::CtrlKeyOf(c.key), c.event); });
}
}  // namespace
