/*
 * Runs a headless machine, changes one character at a chosen time and goes through the frames that
 * come out, comparing what ShowsScreenOf says of each with what it holds. A frame that is taken
 * must show the change, and the first one taken may come at most one frame after the first that
 * shows it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "host/headless/HeadlessHost.h"
#include "host/window/FrameLook.h"
#include "pc/Machine.h"
#include "pc/Vga.h"
#include "tests/support/CaseTable.h"

namespace {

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
        pc::Machine machine(host, host.Disk());
        pc::MachineScope scope(machine);
        machine.Advance(0);
        const pc::Ticks at = pc::Ticks(c.atMs * double(pc::kTicksPerMillisecond));
        machine.Advance(at);
        // The machine stands at the time of the change, so the write falls there. A cell is two
        // bytes, which puts the start of row 24 at byte 3840.
        machine.TextMemory()[std::size_t(c.row) * pc::kScreenColumns * 2] = 'X';
        // Runs on long enough for a frame to begin after the change and be finished, even where
        // the change comes too late for the frame under way.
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
