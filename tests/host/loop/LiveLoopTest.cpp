// The live loop on a fake platform whose clock moves only while the loop waits
// (and while a slow display draws): the program itself takes no wall time, so
// every run is exact and independent of the machine's speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/ProgramState.h"
#include "fields/TextField.h"
#include "host/loop/LiveLoop.h"
#include "host/headless/MemoryDisk.h"
#include "pc/Machine.h"
#include "pc/Ports.h"
#include "pc/ProgramHalt.h"
#include "screen/Console.h"
#include "tests/support/CaseTable.h"

namespace {

using namespace std::chrono_literals;
using Ns = std::chrono::nanoseconds;

constexpr Ns kFramePeriod = loop::ToDuration(pc::kTicksPerFrame);

struct Typed {
    Ns at;
    pc::KeyEvent event;
};

Typed KeyAt(Ns at, pc::KeyValue key) { return {at, {key, false}}; }
Typed CharacterAt(Ns at, char c) { return KeyAt(at, pc::CharacterKey(std::uint8_t(c))); }

class FakePort final : public loop::LivePort {
public:
    struct Drawn {
        Ns at;
        pc::Frame frame;
    };
    struct Sounded {
        Ns at;
        int hz;
    };
    struct Waited {
        Ns from, to;
        bool limited;
    };

    FakePort(std::vector<Typed> typed, bool blinksCursor, bool scanLines)
        : blinksCursor(blinksCursor), scanLines(scanLines), typed_(std::move(typed)) {}

    loop::WallTime Now() override { return loop::WallTime(std::chrono::duration_cast<loop::WallClock::duration>(now_)); }

    // As a window blinks the cursor (8 frames on, 8 off), or as a terminal
    // leaves it to its own; as a window shows scan lines, or as a terminal
    // paints whole rows.
    loop::PortSight Sight() const override { return {.drawsCursorBlink = blinksCursor, .scanLines = scanLines}; }

    Input Wait(std::optional<loop::WallTime> until) override {
        Ns to = Ns::max();
        if (until) to = until->time_since_epoch();
        if (next_ < typed_.size()) to = std::min(to, typed_[next_].at);
        if (endsAt) to = std::min(to, *endsAt);
        if (to == Ns::max()) throw std::logic_error("the loop waits for input that never comes");
        waits.push_back({now_, std::max(now_, to), until.has_value()});
        now_ = std::max(now_, to);
        Input input = TakeInput();
        input.reachedUntil = until && now_ == until->time_since_epoch();
        return input;
    }

    Input TakeInput() override {
        Input input;
        while (next_ < typed_.size() && typed_[next_].at <= now_) input.keys.push_back(typed_[next_++].event);
        input.ended = endsAt && *endsAt <= now_;
        return input;
    }

    void Draw(const pc::Frame& frame, const loop::FrameChange&) override {
        drawn.push_back({now_, frame});
        now_ += drawCost;
    }

    void SetSpeaker(int hz, loop::WallTime at) override { sounded.push_back({at.time_since_epoch(), hz}); }
    void RingBell(loop::WallTime) override {}

    Ns drawCost{0};
    const bool blinksCursor;
    const bool scanLines;
    std::optional<Ns> endsAt;
    std::vector<Drawn> drawn;
    std::vector<Sounded> sounded;
    std::vector<Waited> waits;

private:
    std::vector<Typed> typed_;
    std::size_t next_ = 0;
    Ns now_{0};
};

// The platforms' timings: the terminal's, the window's, the page's.
struct TimingCase {
    const char* name;
    loop::LoopTiming timing;
};
const TimingCase kTimings[] = {
    {"a terminal", {}},
    {"a window", {.shortestSleep = 1ms, .longestRun = std::nullopt}},
    {"a page", {.shortestSleep = 4ms, .longestRun = 16ms}},
};

// A machine on the loop on the fake port, the program's globals reset.
class LoopRun {
public:
    explicit LoopRun(std::vector<Typed> typed, loop::LoopTiming timing = {}, bool portBlinksCursor = false,
                     bool portShowsScanLines = false)
        : port(std::move(typed), portBlinksCursor, portShowsScanLines), loop(port, timing), machine(loop, disk), scope(machine) {
        machine.Advance(0);
        ResetProgramState();
        InitConsole();
    }

    // The wall-clock time the first frame showing `c` at the top left was drawn.
    std::optional<Ns> FirstDrawnShowing(char c) const {
        for (const FakePort::Drawn& drawn : port.drawn)
            if (drawn.frame.text[0] == std::uint8_t(c)) return drawn.at;
        return std::nullopt;
    }

    FakePort port;
    loop::LiveLoop loop;
    headless::MemoryDisk disk;
    pc::Machine machine;
    pc::MachineScope scope;
};

void EditAnEmptyField() {
    ShortText answer;
    EditTextField(answer, 1, 1, colour::Cyan, colour::LightCyan, 20);
}

double Ms(Ns duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

}  // namespace

// Backspace in an empty field beeps for 200 ms and takes no key meanwhile.
// Virtual time may run ahead through the beep, but its end is reached on the
// wall clock, and a key typed during it waits for that.
TEST(LiveLoop, AKeyTypedDuringABeepWaitsForItsEnd) {
    ForEachCase(kTimings, [](const TimingCase& c) {
        LoopRun run({KeyAt(100ms, pc::key::Backspace), CharacterAt(150ms, 'Q'), KeyAt(1s, pc::key::Enter)},
                    c.timing);
        EditAnEmptyField();
        const auto& sounded = run.port.sounded;
        ASSERT_EQ(sounded.size(), 2u);
        EXPECT_EQ(sounded[0].hz, 300);
        EXPECT_EQ(sounded[1].hz, 0);
        EXPECT_GE(sounded[0].at, 100ms);
        EXPECT_LT(sounded[0].at, 100ms + kFramePeriod) << "the beep starts as the key comes";
        EXPECT_NEAR(Ms(sounded[1].at - sounded[0].at), 200, 0.001) << "the beep lasts 200 ms on the wall clock";
        const std::optional<Ns> echo = run.FirstDrawnShowing('Q');
        ASSERT_TRUE(echo);
        EXPECT_GE(*echo, sounded[1].at) << "Q is drawn once the beep has ended";
        EXPECT_LT(*echo, sounded[1].at + kFramePeriod);
    });
}

// Blocked in a key read, virtual time waits for the wall clock: nothing
// wakes the platform until the key comes, and its echo is drawn then.
TEST(LiveLoop, AKeyAtAWaitingFieldIsDrawnAsItComesAfterOneWaitWithoutLimit) {
    ForEachCase(kTimings, [](const TimingCase& c) {
        LoopRun run({CharacterAt(500ms, 'a'), KeyAt(900ms, pc::key::Enter)}, c.timing);
        EditAnEmptyField();
        ASSERT_FALSE(run.port.drawn.empty());
        const Ns fieldDrawn = run.port.drawn.front().at;
        EXPECT_EQ(run.FirstDrawnShowing('a'), 500ms);
        std::vector<FakePort::Waited> waitsForTheKey;
        for (const FakePort::Waited& wait : run.port.waits)
            if (wait.to > fieldDrawn && wait.to <= 500ms) waitsForTheKey.push_back(wait);
        ASSERT_EQ(waitsForTheKey.size(), 1u);
        EXPECT_FALSE(waitsForTheKey[0].limited);
        EXPECT_EQ(waitsForTheKey[0].to, 500ms);
    });
}

// A program that changes the screen as it busy-waits, under a blinking
// cursor that only the port draws: every picture that differs from the one
// before is drawn at its own wall-clock moment, never early but for a sleep
// the platform would not take.
TEST(LiveLoop, APictureThatChangesIsDrawnAtItsOwnMoment) {
    ForEachCase(kTimings, [](const TimingCase& c) {
        LoopRun run({KeyAt(10s, pc::key::Enter)}, c.timing, true);
        run.machine.Cursor() = {40, 12, 0x0506};
        for (int step = 0; step < 20; ++step) {
            run.machine.DelayMs(step % 2 ? 20 : 300);
            run.machine.TextMemory()[0] = std::uint8_t('A' + step);
        }
        run.machine.WaitForKey();

        const auto& drawn = run.port.drawn;
        int changes = 0, blinks = 0;
        for (std::size_t i = 1; i < drawn.size(); ++i) {
            const pc::Frame& before = drawn[i - 1].frame;
            const pc::Frame& frame = drawn[i].frame;
            const bool blinked = frame.number / 8 != before.number / 8;
            if (!pc::LooksDifferent(frame, before) && !blinked) continue;
            (pc::LooksDifferent(frame, before) ? changes : blinks) += 1;
            const Ns due = loop::ToDuration(frame.time);
            EXPECT_GE(drawn[i].at, due - c.timing.shortestSleep) << "frame " << frame.number << " drawn early";
            EXPECT_LE(drawn[i].at, due) << "frame " << frame.number << " drawn late";
        }
        EXPECT_EQ(changes, 20);
        EXPECT_GE(blinks, 20) << "the cursor blinks on through the busy wait";
    });
}

// A program polling the keyboard with nothing changing on the screen runs
// far ahead of the wall clock. A key forgets that lead, so that its answer is
// not held back, on every platform, and under a cursor that only the port
// blinks, whose blinks are the only moments; but not while a tone sounds,
// which would then end early.
TEST(LiveLoop, AKeyOverALeadOfNothingIsAnsweredAtOnceButATonesLengthIsKept) {
    struct Case {
        const char* name;
        bool toneOn;
        bool portBlinks;
        loop::LoopTiming timing;
    } cases[] = {
        {"nothing seen or heard", false, false, kTimings[0].timing},
        {"nothing heard, a cursor the terminal's timing blinks", false, true, kTimings[0].timing},
        {"nothing heard, a cursor the window blinks", false, true, kTimings[1].timing},
        {"nothing heard, a cursor the page blinks", false, true, kTimings[2].timing},
        {"a tone sounding", true, false, kTimings[0].timing},
    };
    ForEachCase(cases, [](const Case& c) {
        LoopRun run({CharacterAt(100ms, 'k'), KeyAt(2s, pc::key::Enter)}, c.timing, c.portBlinks);
        if (c.portBlinks) run.machine.Cursor() = {40, 12, 0x0506};
        pc::Machine& machine = run.machine;
        machine.Advance(pc::Milliseconds(1));
        const pc::Ticks toneFrom = machine.Now();
        if (c.toneOn) machine.StartTone(440);
        while (!machine.KeyAvailable()) machine.PortIn(0x3DA);
        if (c.toneOn) machine.StopTone();
        const pc::Ticks toneTo = machine.Now();
        machine.TakeKey();
        machine.TextMemory()[0] = 'x';
        machine.WaitForKey();

        const std::optional<Ns> answer = run.FirstDrawnShowing('x');
        ASSERT_TRUE(answer);
        if (!c.toneOn) {
            EXPECT_NEAR(Ms(*answer), 100, 0.01) << "answered as the key came";
            return;
        }
        ASSERT_EQ(run.port.sounded.size(), 2u);
        const Ns toneEnd = run.port.sounded[1].at;
        EXPECT_NEAR(Ms(toneEnd - run.port.sounded[0].at), pc::ToMilliseconds(toneTo - toneFrom), 0.001)
            << "the tone as long on the wall clock as in virtual time";
        EXPECT_GT(toneEnd, 100ms + kFramePeriod) << "the key waited for the lead to pass";
        EXPECT_EQ(*answer, toneEnd);
    });
}

// Blocked with blinking text on the screen, the loop wakes for each turn of
// the blink and for nothing else, and the blink is drawn at its moment.
TEST(LiveLoop, AWaitWithBlinkingTextWakesForEachBlinkOnly) {
    LoopRun run({CharacterAt(2s, 'k')});
    run.machine.Cursor().shape = 0x2607;  // hidden
    run.machine.TextMemory()[0] = 'B';
    run.machine.TextMemory()[1] = 0x87;
    const Ns blocked = loop::ToDuration(run.machine.Now());
    run.machine.WaitForKey();

    constexpr Ns kBlinkPeriod = 16 * kFramePeriod;
    int wakes = 0;
    for (const FakePort::Waited& wait : run.port.waits) {
        if (wait.from < blocked || wait.to >= 2s) continue;
        ++wakes;
        EXPECT_TRUE(wait.limited);
        const std::uint64_t frame = std::uint64_t(loop::ToTicks(wait.to) / pc::kTicksPerFrame);
        EXPECT_EQ(wait.to, loop::ToDuration(pc::PresentationTime(frame))) << "woken as frame " << frame << " ends";
        EXPECT_EQ(frame % 16, 0u) << "woken at frame " << frame;
    }
    EXPECT_EQ(wakes, int((2s - blocked) / kBlinkPeriod));
    int blinksDrawn = 0;
    for (std::size_t i = 1; i < run.port.drawn.size(); ++i)
        if (pc::LooksDifferent(run.port.drawn[i].frame, run.port.drawn[i - 1].frame)) {
            ++blinksDrawn;
            EXPECT_EQ(run.port.drawn[i].at, loop::ToDuration(run.port.drawn[i].frame.time));
        }
    EXPECT_EQ(blinksDrawn, wakes);
}

// A display slower than the frames: a frame due more than a frame ago is not
// drawn while a later one can come, so the program keeps up with the wall
// clock; the last one is drawn when it waits.
TEST(LiveLoop, LateFramesAreLeftForLaterOnesAndTheLastIsDrawnWhenTheProgramWaits) {
    LoopRun run({KeyAt(5s, pc::key::Enter)});
    run.port.drawCost = 40ms;
    run.machine.Cursor().shape = 0x2607;
    constexpr int kChanges = 59;  // the frame that shows the last comes right after one drawn: late
    for (int step = 0; step < kChanges; ++step) {
        run.machine.Advance(pc::kTicksPerFrame);
        run.machine.TextMemory()[0] = std::uint8_t(step);
    }
    run.machine.Advance(2 * pc::kTicksPerFrame);  // the beam shows the last change
    const pc::Ticks end = run.machine.Now();
    run.machine.WaitForKey();  // on the same screen: no frame of its own

    // What was drawn while the program waited; after the key, which lands a
    // catch-up limit after the wait began, the beam's frames come again.
    auto drawn = run.port.drawn;
    drawn.erase(std::remove_if(drawn.begin(), drawn.end(), [](const auto& d) { return d.at >= 5s; }), drawn.end());
    ASSERT_FALSE(drawn.empty());
    EXPECT_LT(drawn.size(), std::size_t(kChanges / 2));
    EXPECT_EQ(drawn.back().frame.text[0], kChanges - 1) << "the screen as the program left it";
    EXPECT_EQ(drawn.back().frame.time, pc::PresentationTime(drawn.back().frame.number)) << "the beam's frame, held";
    EXPECT_GE(drawn.back().at, loop::ToDuration(end)) << "drawn as the program waits";
    EXPECT_LT(Ms(drawn.back().at) - pc::ToMilliseconds(end), 2 * Ms(run.port.drawCost))
        << "the program kept up with the wall clock";
}

// A page's tab takes keys and shows frames only between the program's turns:
// however far behind the clock the program runs, it waits at least every
// 16 ms; a terminal, which can look at its input at any time, never needs to.
TEST(LiveLoop, APageGetsATurnAtLeastEvery16MsWhileTheProgramIsBehind) {
    ForEachCase(kTimings, [](const TimingCase& c) {
        LoopRun run({KeyAt(5s, pc::key::Enter)}, c.timing);
        run.port.drawCost = 20ms;
        run.machine.Cursor().shape = 0x2607;
        const auto changeEveryFrame = [&](int frames) {
            for (int step = 0; step < frames; ++step) {
                run.machine.Advance(pc::kTicksPerFrame);
                run.machine.TextMemory()[0] = std::uint8_t(step);
            }
        };
        changeEveryFrame(30);  // from the first frame, ahead of the clock, to behind it
        const std::size_t before = run.port.waits.size();
        changeEveryFrame(60);
        const auto& waits = run.port.waits;
        Ns longest{0};
        for (std::size_t i = before + 1; i < waits.size(); ++i) longest = std::max(longest, waits[i].from - waits[i - 1].to);
        if (c.timing.longestRun) {
            EXPECT_GT(waits.size(), before + 10);
            EXPECT_LE(longest, *c.timing.longestRun + run.port.drawCost);
        } else {
            EXPECT_EQ(waits.size(), before) << "no wait while behind the clock";
        }
    });
}

// A screen that holds still while the program busy-waits: every platform,
// a page too, sleeps once each time the program is a lead limit ahead, and
// is given no frame to draw that looks like the one it shows.
TEST(LiveLoop, AStillScreenWakesOnceALeadLimit) {
    ForEachCase(kTimings, [](const TimingCase& c) {
        LoopRun run({KeyAt(20s, pc::key::Enter)}, c.timing);
        run.machine.Cursor().shape = 0x2607;
        run.machine.Advance(pc::Milliseconds(100));  // the first frame is drawn
        const std::size_t before = run.port.waits.size(), drawnBefore = run.port.drawn.size();
        constexpr auto kStill = 5s;
        run.machine.Advance(loop::ToTicks(kStill));
        const std::size_t waits = run.port.waits.size() - before;
        const auto leads = std::size_t(kStill / loop::ToDuration(loop::kLeadLimit));
        EXPECT_LE(waits, leads + 1);
        EXPECT_GE(waits, leads - 1) << "the program kept to the wall clock";
        EXPECT_EQ(run.port.drawn.size(), drawnBefore) << "every frame since looks the same";
    });
}

// The terminal hung up or the window was closed: the program is stopped as
// by Ctrl-Break, at its next key read.
TEST(LiveLoop, WhenInputEndsTheProgramStopsAsOnCtrlBreak) {
    LoopRun run({});
    run.port.endsAt = 300ms;
    try {
        EditAnEmptyField();
        FAIL() << "the field returned";
    } catch (const pc::ProgramHalt& halt) {
        EXPECT_EQ(halt.ExitStatus(), 255);
    }
}


// Colour changes made and undone inside a text row show on the scan lines
// between only: a port that paints whole rows in the colours each row began
// with cannot tell such frames apart, and is neither woken nor given them to
// draw; a port that shows scan lines gets each at its own moment.
TEST(LiveLoop, FramesThatLookAlikeToThePortCostItNothing) {
    struct Case {
        const char* name;
        bool scanLines;
    } cases[] = {{"a port that paints whole rows", false}, {"a port that shows scan lines", true}};
    ForEachCase(cases, [](const Case& c) {
        LoopRun run({KeyAt(10s, pc::key::Enter)}, {}, false, c.scanLines);
        pc::Machine& machine = run.machine;
        machine.Cursor().shape = 0x2607;
        machine.Advance(pc::Milliseconds(100));  // the first frame is drawn
        const std::size_t drawnBefore = run.port.drawn.size(), waitsBefore = run.port.waits.size();
        const auto setBlack = [](std::uint8_t red, std::uint8_t green) {
            pc::PortOut(0x3C8, 0);
            pc::PortOut(0x3C9, red);
            pc::PortOut(0x3C9, green);
            pc::PortOut(0x3C9, 0);
        };
        constexpr int kFrames = 30;
        const std::uint64_t first = std::uint64_t(machine.Now() / pc::kTicksPerFrame) + 1;
        for (std::uint64_t frame = first; frame < first + kFrames; ++frame) {
            machine.Advance(pc::Ticks(frame) * pc::kTicksPerFrame + 5 * 16 * pc::kTicksPerLine + 2 * pc::kTicksPerLine -
                            machine.Now());
            // A band in row 5, red in one frame and green in the next, so that no
            // two frames draw alike on scan lines.
            setBlack(frame % 2 ? 63 : 0, frame % 2 ? 0 : 63);
            machine.Advance(3 * pc::kTicksPerLine);
            setBlack(0, 0);
        }
        machine.Advance(pc::kTicksPerFrame);
        const std::size_t drawn = run.port.drawn.size() - drawnBefore, waits = run.port.waits.size() - waitsBefore;
        if (c.scanLines) {
            EXPECT_EQ(drawn, std::size_t(kFrames));
            EXPECT_GE(waits, std::size_t(kFrames - 1)) << "woken for each frame's moment";
        } else {
            EXPECT_EQ(drawn, 0u);
            EXPECT_LE(waits, 1u) << "a wake-up a lead limit at most";
        }
    });
}
