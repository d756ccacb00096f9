// When the PC hands its host frames and calls it: the cursor as the beam meets
// it, a changed screen shown at once when the program blocks in a key read,
// and the moments a live host is given to pace itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/MemoryDisk.h"
#include "pc/Machine.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"

namespace {

pc::Ticks InFrame(int frame, int line) { return frame * pc::kTicksPerFrame + line * pc::kTicksPerLine; }

ScriptPart KeyAt(pc::Ticks at, char key) {
    return ScriptPart(std::vector<headless::ScriptEvent>{{at, {pc::CharacterKey(std::uint8_t(key)), false}}});
}

void AdvanceTo(pc::Machine& machine, pc::Ticks t) { machine.Advance(t - machine.Now()); }

std::uint8_t Glyph(const pc::Frame& frame, int row, int column) {
    return frame.text[(row * pc::kScreenColumns + column) * 2];
}

// What an echo does to the PC: a glyph at the cursor, and the cursor one on.
void Echo(pc::Machine& machine, std::uint8_t glyph) {
    pc::CursorState& cursor = machine.Cursor();
    machine.TextMemory()[(cursor.row * pc::kScreenColumns + cursor.column) * 2] = glyph;
    ++cursor.column;
}

// A host that notes each call the machine makes, in order.
class RecordingHost : public pc::Host {
public:
    struct Call {
        char what;  // 'P'resent, 'S'ervice, 'T'one
        pc::Ticks at;
        bool blocked = false;
        pc::Ticks nextChange = 0;
    };

    pc::Ticks Present(const pc::Frame& frame) override {
        calls.push_back({'P', frame.time});
        frames.push_back(frame);
        return serviceAfterFrame == frame.number ? frame.time : pc::kNever;
    }
    void Bell() override { calls.push_back({'B', 0}); }
    void SetTone(int, pc::Ticks at) override { calls.push_back({'T', at}); }
    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) override {
        calls.push_back({'S', now, keyboard.ProgramWaitsForKey(), keyboard.NextVisibleChange()});
        if (keyAt && *keyAt <= now) {
            keyboard.Deliver({pc::CharacterKey('k'), false});
            keyAt.reset();
        }
        return keyAt ? *keyAt : pc::kNever;
    }

    std::vector<Call> calls;
    std::vector<pc::Frame> frames;
    std::optional<pc::Ticks> keyAt;
    std::optional<std::uint64_t> serviceAfterFrame;  // Present asks for a service call at once
};

int CountCalls(const RecordingHost& host, char what, pc::Ticks from, pc::Ticks to) {
    int count = 0;
    for (const auto& call : host.calls) count += call.what == what && call.at >= from && call.at < to;
    return count;
}

}  // namespace

// The beam takes the cursor with the text of the row it stands on, at that
// row's start: an echo made after the beam began the row shows, glyph and
// cursor together, one frame later; made before, in this frame.
TEST(Frames, TheCursorShowsWithItsRowsText) {
    struct Case {
        const char* name;
        int fieldRow;   // 0-based text row
        int echoLine;   // where the beam is in frame 1 when the echo is made
        bool inThisFrame;
    } cases[] = {
        {"echo after the beam passed the field's row", 4, 200, false},
        {"echo while the beam draws the field's row", 12, 12 * 16 + 5, false},
        {"echo before the beam reaches the field's row", 20, 200, true},
        {"echo in the vertical blank", 4, 430, true},
    };
    ForEachCase(cases, [](const Case& c) {
        HeadlessRun run;
        run.Machine().Cursor() = {10, c.fieldRow, 0x0506};
        AdvanceTo(run.Machine(), InFrame(1, c.echoLine));
        Echo(run.Machine(), 'e');
        run.Machine().Advance(2 * pc::kTicksPerFrame);  // the program runs on

        for (const pc::Frame& frame : run.Frames()) {
            SCOPED_TRACE("frame " + std::to_string(frame.number));
            ASSERT_TRUE(frame.cursorVisible);
            EXPECT_EQ(frame.cursorColumn, Glyph(frame, c.fieldRow, 10) == 'e' ? 11 : 10)
                << "the cursor is where its row's text has it";
        }
        const std::uint64_t firstShowing = c.echoLine < pc::kVisibleLines ? 1 + !c.inThisFrame : 2;
        for (const pc::Frame& frame : run.Frames())
            EXPECT_EQ(Glyph(frame, c.fieldRow, 10) == 'e', frame.number >= firstShowing) << "frame " << frame.number;
    });
}

// Text written through a reference the program holds from before shows in
// the next frame, whatever lets the time pass after it: a delay, or a wait on
// the status register, which passes no other access. Frames the program left
// alone share their content number; one that changed has a new one.
TEST(Frames, WhatTheProgramWroteShowsHoweverTimePassesAfter) {
    struct Case {
        const char* name;
        void (*letTimePass)(pc::Machine&);
    } cases[] = {
        {"a delay", [](pc::Machine& machine) { machine.Advance(2 * pc::kTicksPerFrame); }},
        {"reads of the status register until two retraces have passed",
         [](pc::Machine& machine) {
             for (int retrace = 0; retrace < 2; ++retrace) {
                 while (machine.PortIn(0x3DA) & 0x08) {}
                 while (!(machine.PortIn(0x3DA) & 0x08)) {}
             }
         }},
    };
    ForEachCase(cases, [](const Case& c) {
        HeadlessRun run;
        pc::Machine& machine = run.Machine();
        pc::TextWindow& text = machine.TextMemory();
        AdvanceTo(machine, InFrame(2, 100));
        text[(7 * pc::kScreenColumns + 3) * 2] = 'w';
        c.letTimePass(machine);
        const auto& frames = run.Frames();
        ASSERT_GE(frames.size(), 4u);
        const pc::Frame& last = frames.back();
        ASSERT_EQ(frames[2].number, 2u);
        EXPECT_EQ(Glyph(frames[2], 7, 3), 'w') << "the beam began row 7 after the write";
        EXPECT_EQ(Glyph(last, 7, 3), 'w');
        EXPECT_EQ(frames[0].content, frames[1].content) << "two frames alike";
        EXPECT_NE(frames[1].content, last.content);
        EXPECT_NE(frames[1].content, 0u);
    });
}

// Rows the beam passes while the program stands still are met all the same:
// a run that ends inside a frame leaves the cursor met on a row before, and
// the rows after due when they are.
TEST(Frames, RowsPassedWhileTheProgramStandsStillAreMet) {
    HeadlessRun run;
    pc::Machine& machine = run.Machine();
    machine.Cursor() = {5, 3, 0x0506};
    AdvanceTo(machine, InFrame(3, 200));  // one run over whole frames, ending inside row 12
    Echo(machine, 'e');                   // on row 3, which this frame has passed
    pc::TextWindow& text = machine.TextMemory();
    text[(20 * pc::kScreenColumns) * 2] = 'w';  // on row 20, which it has not
    machine.Advance(2 * pc::kTicksPerFrame);
    const auto& frames = run.Frames();
    ASSERT_GE(frames.size(), 5u);
    for (const pc::Frame& frame : frames) {
        SCOPED_TRACE("frame " + std::to_string(frame.number));
        EXPECT_TRUE(frame.cursorVisible);
        EXPECT_EQ(Glyph(frame, 3, 5) == 'e', frame.number >= 4);
        EXPECT_EQ(Glyph(frame, 20, 0) == 'w', frame.number >= 3);
    }
}

// A cursor that moves up onto a row the beam has already drawn is met on no
// row in that frame: the frame has none, as a CRT's would.
TEST(Frames, ACursorMovedUpPastTheBeamShowsInTheNextFrame) {
    HeadlessRun run;
    run.Machine().Cursor() = {5, 20, 0x0506};
    AdvanceTo(run.Machine(), InFrame(1, 200));  // inside row 12
    run.Machine().Cursor().row = 3;
    run.Machine().Advance(2 * pc::kTicksPerFrame);
    const auto& frames = run.Frames();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0].cursorRow, 20);
    EXPECT_FALSE(frames[1].cursorVisible);
    EXPECT_TRUE(frames[2].cursorVisible);
    EXPECT_EQ(frames[2].cursorRow, 3);
}

// A key read that must wait shows the screen as it stands at once, rows the
// beam had already drawn included; the beam frames that follow show the same.
TEST(Presentation, ABlockedKeyReadShowsAChangedScreenAtOnce) {
    const pc::Ticks block = InFrame(3, 300);
    HeadlessRun run({KeyAt(block + pc::Milliseconds(100), 'k')});
    run.Machine().Cursor() = {10, 2, 0x0506};
    AdvanceTo(run.Machine(), block);
    Echo(run.Machine(), 'e');  // row 2 is long drawn in this frame
    const std::size_t before = run.Frames().size();
    EXPECT_EQ(run.Machine().WaitForKey(), pc::CharacterKey('k'));
    EXPECT_EQ(run.Now(), block + pc::Milliseconds(100)) << "the key lands when it came";

    const auto& frames = run.Frames();
    ASSERT_GT(frames.size(), before + 1);
    const pc::Frame& shown = frames[before];
    EXPECT_EQ(shown.time, block);
    EXPECT_EQ(shown.number, 3u) << "the number of the frame the beam is in";
    EXPECT_EQ(Glyph(shown, 2, 10), 'e');
    EXPECT_EQ(shown.cursorColumn, 11);
    for (std::size_t i = before + 1; i < frames.size(); ++i) {
        EXPECT_FALSE(pc::LooksDifferent(frames[i], shown)) << "frame " << frames[i].number;
        EXPECT_EQ(frames[i].time, pc::PresentationTime(frames[i].number));
    }
}

TEST(Presentation, AKeyReadUnderAnUnchangedScreenShowsNothingExtra) {
    const pc::Ticks block = InFrame(3, 300);
    HeadlessRun run({KeyAt(block, 'a'), KeyAt(block + pc::Milliseconds(50), 'b')});
    AdvanceTo(run.Machine(), block);
    run.Machine().WaitForKey();  // the key is there: no wait
    const std::size_t before = run.Frames().size();
    run.Machine().WaitForKey();
    for (std::size_t i = before; i < run.Frames().size(); ++i)
        EXPECT_EQ(run.Frames()[i].time, pc::PresentationTime(run.Frames()[i].number)) << "only beam frames";
}

// A live host paces itself at these calls only: at each frame (it may sleep
// in Present), before a tone changes, and at a key read that waits.
TEST(Presentation, TheHostIsCalledWhenSomethingCanBeSeenOrHeard) {
    RecordingHost host;
    headless::MemoryDisk disk;
    pc::Machine machine(host, disk);
    pc::MachineScope scope(machine);
    machine.Advance(0);
    AdvanceTo(machine, InFrame(2, 100));
    host.calls.clear();

    const pc::Ticks written = machine.Now();
    machine.TextMemory()[20 * 160] = 'x';  // a row the beam has still to draw
    machine.DelayMs(100);  // seven frame ends, one of them with something new
    ASSERT_EQ(CountCalls(host, 'P', written, machine.Now()), 7);
    EXPECT_EQ(CountCalls(host, 'S', written, machine.Now()), 0) << "a frame is no occasion for a service call";
    EXPECT_EQ(host.calls[0].what, 'P');
    EXPECT_EQ(host.calls[0].at, pc::PresentationTime(2));

    // Present answers when the host wants its service: at the frame's own
    // time is at once, right after it, with the beam on to the next frame.
    host.calls.clear();
    host.serviceAfterFrame = 12;
    machine.DelayMs(100);
    const auto asked = std::find_if(host.calls.begin(), host.calls.end(),
                                    [](const auto& c) { return c.what == 'P' && c.at == pc::PresentationTime(12); });
    ASSERT_NE(asked, host.calls.end());
    ASSERT_NE(std::next(asked), host.calls.end());
    EXPECT_EQ(std::next(asked)->what, 'S');
    EXPECT_EQ(std::next(asked)->at, pc::PresentationTime(12));
    EXPECT_FALSE(std::next(asked)->blocked);
    EXPECT_EQ(std::next(asked)->nextChange, pc::PresentationTime(13)) << "running: the next frame";
    EXPECT_EQ(CountCalls(host, 'S', 0, pc::kNever), 1) << "only the one asked for";

    host.calls.clear();
    machine.StartTone(300);
    machine.StopTone();
    ASSERT_EQ(host.calls.size(), 4u);
    std::string order;
    for (const auto& call : host.calls) order += call.what;
    EXPECT_EQ(order, "STST");

    host.calls.clear();
    host.keyAt = machine.Now() + pc::Milliseconds(500);
    machine.WaitForKey();
    ASSERT_GE(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].what, 'S') << "nothing changed since the last frame: nothing to present";
    EXPECT_TRUE(host.calls[0].blocked);
    EXPECT_EQ(host.calls[0].nextChange, pc::kNever) << "nothing blinks";
    EXPECT_EQ(CountCalls(host, 'S', 0, pc::kNever), 2) << "at the block, and when the key is due";
}

TEST(Presentation, ABlockedReadUnderBlinkingTextWakesForTheBlink) {
    RecordingHost host;
    headless::MemoryDisk disk;
    pc::Machine machine(host, disk);
    pc::MachineScope scope(machine);
    machine.Advance(0);
    AdvanceTo(machine, InFrame(20, 100));
    machine.TextMemory()[1] = 0x8F;  // blinking white
    host.keyAt = InFrame(40, 0);
    machine.WaitForKey();
    const auto block = std::find_if(host.calls.begin(), host.calls.end(), [](const auto& c) { return c.blocked; });
    ASSERT_NE(block, host.calls.end());
    EXPECT_EQ(block->nextChange, pc::PresentationTime(32)) << "the blink turns every 16 frames";
    EXPECT_EQ(std::prev(block)->what, 'P') << "the changed screen, shown at the block";
}
