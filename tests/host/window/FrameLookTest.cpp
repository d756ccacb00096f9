#include <gtest/gtest.h>

#include <functional>

#include "host/headless/HeadlessHost.h"
#include "host/pixels/Picture.h"
#include "host/window/FrameLook.h"
#include "pc/Machine.h"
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
    constexpr std::uint64_t cursor = pixels::kCursorBlinkFrames;
    for (std::uint64_t number : {0u, 5u, 7u, 8u, 15u, 160u}) {
        const std::uint64_t next = window::NextBlinkPhase(number);
        EXPECT_GT(next, number);
        EXPECT_LE(next - number, cursor);
        EXPECT_NE(next / cursor % 2, number / cursor % 2) << number;
    }
}

struct ChangeCase {
    const char* name;
    double atMs;  // when the screen changes, in a run's first frames
    int row;
};

const ChangeCase kChanges[] = {
    {"before the first row begins", 0.001, 0},
    {"while the beam is in the top row", 0.2, 0},
    {"in the middle of the picture", 7.0, 0},
    {"in the middle, on the bottom row", 7.0, 24},
    {"just before the picture ends", 12.7, 0},
    {"in the vertical retrace", 13.5, 0},
    {"in the next frame's top row", 14.4, 0},
};

// A window that waits for the screen to settle trusts this: the frames it
// takes for showing the screen as it stood at a time all do.
TEST(WindowFrameLook, AFrameTheBeamBeganLaterShowsTheScreenAsItStood) {
    ForEachCase(kChanges, [](const ChangeCase& c) {
        headless::HeadlessHost host({});
        pc::Machine machine(host);
        pc::MachineScope scope(machine);
        machine.Advance(0);
        const pc::Ticks at = pc::Ticks(c.atMs * double(pc::kTicksPerMillisecond));
        machine.Advance(at);
        machine.TextMemory()[std::size_t(c.row) * pc::kScreenColumns * 2] = 'X';
        machine.Advance(3 * pc::kTicksPerFrame);

        const pc::Frame* firstShowing = nullptr;
        const pc::Frame* firstTaken = nullptr;
        for (const pc::Frame& frame : host.Frames()) {
            const bool shows = frame.text[std::size_t(c.row) * pc::kScreenColumns * 2] == 'X';
            if (shows && !firstShowing) firstShowing = &frame;
            if (window::ShowsScreenOf(frame.time, at)) {
                if (!firstTaken) firstTaken = &frame;
                EXPECT_TRUE(shows) << "frame " << frame.number << " is taken for one that shows the change";
            }
        }
        ASSERT_NE(firstShowing, nullptr);
        ASSERT_NE(firstTaken, nullptr);
        EXPECT_LE(firstTaken->number - firstShowing->number, 1u) << "not a frame more than it must";
    });
}

}  // namespace
