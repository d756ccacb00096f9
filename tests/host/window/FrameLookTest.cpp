#include <gtest/gtest.h>

#include <functional>

#include "host/window/FrameLook.h"
#include "pc/Vga.h"
#include "tests/support/CaseTable.h"

namespace {

// A form screen: text, colours, the cursor shown in a field.
pc::Frame FormFrame() {
    pc::Frame frame;
    for (std::size_t cell = 0; cell < frame.text.size(); cell += 2) {
        frame.text[cell] = std::uint8_t('A' + cell % 26);
        frame.text[cell + 1] = 0x1F;
    }
    frame.rowColours.fill(pc::Vga().TextColours());
    frame.cursorColumn = 23;
    frame.cursorRow = 1;
    frame.cursorVisible = true;
    frame.number = 160;  // both blink phases begin here
    return frame;
}

struct LookCase {
    const char* name;
    std::function<void(pc::Frame&)> change;
    bool alike;
};

const LookCase kLooks[] = {
    {"a later frame in the same blink phases", [](pc::Frame& f) { f.number += 7; f.time += 99; }, true},
    {"the cursor blinked", [](pc::Frame& f) { f.number += 8; }, false},
    {"the cursor hidden, nothing else blinks", [](pc::Frame& f) { f.cursorVisible = false; }, false},
    {"a character changed", [](pc::Frame& f) { f.text[40] = '!'; }, false},
    {"an attribute changed", [](pc::Frame& f) { f.text[41] = 0x1E; }, false},
    {"the cursor moved", [](pc::Frame& f) { f.cursorColumn = 24; }, false},
    {"the cursor's shape changed", [](pc::Frame& f) { f.cursorShape = 0x0506; }, false},
    {"a row's colours changed", [](pc::Frame& f) { f.rowColours[24][1] = {1, 2, 3}; }, false},
    {"a colour changed on a scan line", [](pc::Frame& f) { f.colourChanges.push_back({17, 1, {0, 0, 42}}); }, false},
};

TEST(WindowFrameLook, OnlyAChangeThatShowsCountsAsOne) {
    ForEachCase(kLooks, [](const LookCase& c) {
        const pc::Frame before = FormFrame();
        pc::Frame after = before;
        c.change(after);
        EXPECT_EQ(window::LookAlike(before, after), c.alike);
        EXPECT_EQ(window::LookAlike(after, before), c.alike);
    });
}

TEST(WindowFrameLook, BlinkPhasesMatterOnlyWhereSomethingBlinks) {
    pc::Frame still = FormFrame();
    still.cursorVisible = false;
    pc::Frame later = still;
    later.number += 16;  // both phases turned
    EXPECT_FALSE(window::AnythingBlinks(still));
    EXPECT_TRUE(window::LookAlike(still, later)) << "nothing blinks: the same picture";

    still.text[101] = 0x9F;  // one blinking character
    later.text[101] = 0x9F;
    EXPECT_TRUE(window::AnythingBlinks(still));
    EXPECT_FALSE(window::LookAlike(still, later));
    later.number = still.number + 8;  // only the cursor's phase turned, and it is hidden
    EXPECT_TRUE(window::LookAlike(still, later));
}

TEST(WindowFrameLook, NextBlinkPhaseIsTheCursorsNextTurn) {
    for (std::uint64_t number : {0u, 5u, 7u, 8u, 15u, 160u}) {
        const std::uint64_t next = window::NextBlinkPhase(number);
        EXPECT_GT(next, number);
        EXPECT_LE(next - number, 8u);
        EXPECT_EQ(next % 8, 0u) << number;
    }
}

}  // namespace
