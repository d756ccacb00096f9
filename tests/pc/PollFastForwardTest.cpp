#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ProgramState.h"
#include "fields/Beep.h"
#include "host/headless/HeadlessHost.h"
#include "palette/Credits.h"
#include "palette/Dac.h"
#include "palette/Fades.h"
#include "pc/Machine.h"
#include "pc/Ports.h"
#include "screen/Console.h"
#include "screen/PausePrompt.h"
#include "tests/pc/ReadByReadBus.h"
#include "tests/support/CaseTable.h"

// A poll of the status register taken on to its end must look, to the host
// and to the program, exactly as the same poll read by read.

namespace {

// One call the machine made on its host, with all it said.
struct HostCall {
    enum class Kind { Present, Service, Tone, Bell } kind;
    pc::Ticks at = 0;
    pc::Ticks answer = 0;  // Service: when the host wants to be called next
    int hz = 0;
    pc::Frame frame;  // Present
};

std::string Describe(const HostCall& call) {
    static const char* const kNames[] = {"Present", "Service", "SetTone", "Bell"};
    return std::string(kNames[int(call.kind)]) + " at " + std::to_string(pc::ToMilliseconds(call.at)) + " ms";
}

bool SameFrame(const pc::Frame& a, const pc::Frame& b) {
    return a.number == b.number && a.time == b.time && a.text == b.text && a.cursorColumn == b.cursorColumn &&
           a.cursorRow == b.cursorRow && a.cursorShape == b.cursorShape && a.cursorVisible == b.cursorVisible &&
           a.rowColours == b.rowColours && a.colourChanges == b.colourChanges;
}

bool SameCall(const HostCall& a, const HostCall& b) {
    return a.kind == b.kind && a.at == b.at && a.answer == b.answer && a.hz == b.hz &&
           (a.kind != HostCall::Kind::Present || SameFrame(a.frame, b.frame));
}

// The headless host, with a log of every call.
class RecordingHost : public pc::Host {
public:
    explicit RecordingHost(std::vector<headless::ScriptEvent> script) : inner_(std::move(script)) {
        inner_.KeepFrames(false);
    }

    pc::Ticks Present(const pc::Frame& frame) override {
        const pc::Ticks next = inner_.Present(frame);
        calls_.push_back({HostCall::Kind::Present, frame.time, next, 0, frame});
        return next;
    }
    void SetTone(int hz, pc::Ticks at) override {
        calls_.push_back({HostCall::Kind::Tone, at, 0, hz, {}});
        inner_.SetTone(hz, at);
    }
    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) override {
        const pc::Ticks next = inner_.Service(keyboard, now);
        calls_.push_back({HostCall::Kind::Service, now, next, 0, {}});
        return next;
    }
    void Bell() override { calls_.push_back({HostCall::Kind::Bell, 0, 0, 0, {}}); }

    headless::MemoryDisk& Disk() { return inner_.Disk(); }
    const std::vector<HostCall>& Calls() const { return calls_; }

private:
    headless::HeadlessHost inner_;
    std::vector<HostCall> calls_;
};

// What a run left: the host's log, what the scene itself saw, and the machine.
struct Outcome {
    std::vector<HostCall> calls;
    std::vector<pc::Ticks> seen;  // moments the scene noted, in virtual time
    pc::Ticks end = 0;
    pc::DacTable dac{};
    pc::TextWindow text{};
};

struct Scene {
    const char* name;
    std::vector<headless::ScriptEvent> script;
    std::function<void(pc::Machine&, std::vector<pc::Ticks>&)> run;
};

enum class Polling { FastForward, ReadByRead };

Outcome RunScene(const Scene& scene, Polling polling) {
    RecordingHost host(scene.script);
    pc::Machine machine(host, host.Disk());
    pc::MachineScope scope(machine);
    std::optional<ReadByReadBus> reference;
    if (polling == Polling::ReadByRead) reference.emplace(machine);
    machine.Advance(0);
    ResetProgramState();
    InitConsole();
    Outcome outcome;
    scene.run(machine, outcome.seen);
    outcome.calls = host.Calls();
    outcome.end = machine.Now();
    outcome.dac = machine.VgaState().Dac();
    outcome.text = machine.TextMemory();
    return outcome;
}

headless::ScriptEvent KeyAt(double milliseconds) {
    return {pc::Ticks(milliseconds * double(pc::kTicksPerMillisecond)), {pc::CharacterKey('x'), false}};
}

// Reads the status register until the bits under `mask` are as `set` says.
// Returns how many reads it made.
int WaitForStatus(std::uint8_t mask, bool set) {
    int reads = 1;
    while (((pc::PortIn(0x3DA) & mask) != 0) != set) ++reads;
    return reads;
}

int gReads = 0;

void Note(pc::Machine& machine, std::vector<pc::Ticks>& seen) { seen.push_back(machine.Now()); }

const std::vector<Scene> kScenes = {
    {"the credits, their bars brightening and settled",
     {KeyAt(2500)},
     [](pc::Machine&, std::vector<pc::Ticks>&) { ShowCredits(); }},
    {"a fade out and in",
     {KeyAt(60'000)},
     [](pc::Machine&, std::vector<pc::Ticks>&) {
         WriteText(ShortText("Words to fade."));
         SavePalette();
         FadeOut();
         FadeIn();
     }},
    {"the pause prompt",
     {KeyAt(1500)},
     [](pc::Machine&, std::vector<pc::Ticks>&) {
         WriteText(ShortText("A screen to read."));
         ShowPausePrompt(31, 24);
     }},
    {"a beep after a blackout",
     {KeyAt(60'000)},
     [](pc::Machine&, std::vector<pc::Ticks>&) {
         BlackOutPalette();
         ResetBeep();
         Beep();
         WaitVerticalRetrace();
     }},
    // A key comes in the middle of a stretch of display: the poll that spans
    // it must not run past the host's service that brings it.
    {"polls until a key comes mid-line",
     {KeyAt(123.4567)},
     [](pc::Machine& machine, std::vector<pc::Ticks>& seen) {
         while (!machine.KeyAvailable()) {
             gReads += WaitForStatus(0x01, true);
             gReads += WaitForStatus(0x01, false);
         }
         Note(machine, seen);
     }},
    // The machine's own poll, for bits that a line shows, that only the
    // vertical blank shows, and that come together only in the retrace.
    {"the machine's poll until a key comes",
     {KeyAt(123.4567), KeyAt(212.6)},
     [](pc::Machine& machine, std::vector<pc::Ticks>& seen) {
         for (int key = 0; key < 2; ++key) {
             while (!machine.KeyAvailable()) {
                 pc::PollPort(0x3DA, 0x01, 0x01);
                 Note(machine, seen);
                 pc::PollPort(0x3DA, 0x09, 0x01);
                 pc::PollPort(0x3DA, 0x09, 0x09);
                 Note(machine, seen);
                 pc::PollPort(0x3DA, 0x01, 0x00);
             }
             machine.TakeKey();
         }
     }},
    // The same with nothing but key checks between the reads, and the second
    // key in the vertical blank, where the status holds across the end of the
    // picture.
    {"reads until a key comes",
     {KeyAt(123.4567), KeyAt(212.6)},
     [](pc::Machine& machine, std::vector<pc::Ticks>& seen) {
         for (int key = 0; key < 2; ++key) {
             while (!machine.KeyAvailable()) pc::PortIn(0x3DA);
             Note(machine, seen);
             machine.TakeKey();
         }
     }},
    // Two reads that find the status alike, and then something else: the
    // program never polled, and each access lands where it would have.
    {"two reads, then a DAC write",
     {KeyAt(60'000)},
     [](pc::Machine& machine, std::vector<pc::Ticks>& seen) {
         for (int line = 0; line < 1000; ++line) {
             WaitForStatus(0x01, true);
             WaitForStatus(0x01, false);
             WriteDacEntry(2, 0, std::uint8_t(line % 64), 0);
             pc::PortIn(0x3DA);
             pc::PortIn(0x3DA);
             Note(machine, seen);
             WriteDacEntry(1, std::uint8_t(line % 64), 0, 0);
             Note(machine, seen);
         }
     }},
    {"two reads, then a delay, text, a DAC read or a key check",
     {KeyAt(60'000)},
     [](pc::Machine& machine, std::vector<pc::Ticks>& seen) {
         for (int frame = 0; frame < 100; ++frame) {
             WaitForStatus(0x08, true);
             DelayMs(0);
             pc::PortIn(0x3DA);
             pc::PortIn(0x3DA);
             switch (frame % 4) {
                 case 0: DelayMs(1); break;
                 case 1: WriteChar('*'); break;
                 case 2: pc::PortIn(0x3C9); break;
                 case 3: KeyWaiting(); break;
             }
             Note(machine, seen);
             WaitForStatus(0x08, false);
         }
     }},
    // Every other access of the program ends a poll: one taken on is back
    // where its last read ended read by read before the access lands, in the
    // display part of a line and in the vertical blank.
    {"two reads, then each other access of the program",
     {KeyAt(60'000)},
     [](pc::Machine& machine, std::vector<pc::Ticks>& seen) {
         const std::vector<std::function<void(pc::Machine&)>> accesses = {
             [](pc::Machine& m) { m.Advance(0); },
             [](pc::Machine& m) { m.TextMemory()[0] = 'a'; },
             [](pc::Machine& m) { m.Cursor().column = 3; },
             [](pc::Machine& m) { m.SetVideoMode(3); },
             [](pc::Machine& m) { m.PushKey(pc::CharacterKey('k')); },
             [](pc::Machine& m) { m.TakeKey(); },
             [](pc::Machine& m) { m.PushKey(pc::CharacterKey('w')); },
             [](pc::Machine& m) { m.WaitForKey(); },
             [](pc::Machine& m) { m.DiscardKeys(); },
             [](pc::Machine& m) { m.TakeBreak(); },
             [](pc::Machine& m) { m.DisableInterrupts(); },
             [](pc::Machine& m) { m.EnableInterrupts(); },
             [](pc::Machine& m) { m.Bell(); },
             [](pc::Machine& m) { m.Disk(); },
             [](pc::Machine& m) { m.StartTone(440); },
             [](pc::Machine& m) { m.StopTone(); },
             [](pc::Machine&) { pc::PortOut(0x3C8, 5); },
             [](pc::Machine&) { pc::PortIn(0x3C9); },
             [](pc::Machine&) { pc::PortIn(0x80); },
             [](pc::Machine&) { pc::PortOut(0x80, 1); },
             [](pc::Machine&) { pc::PollPort(0x3DA, 0x01, 0x01); },
         };
         for (const std::uint8_t bit : {0x01, 0x08}) {
             for (const auto& access : accesses) {
                 WaitForStatus(bit, true);
                 WaitForStatus(bit, false);
                 DelayMs(0);
                 pc::PortIn(0x3DA);
                 pc::PortIn(0x3DA);
                 access(machine);
                 Note(machine, seen);
                 pc::PortIn(0x3DA);
                 Note(machine, seen);
             }
         }
     }},
};

}  // namespace

TEST(PollFastForward, HostAndProgramSeeTheSameAsReadByRead) {
    ForEachCase(kScenes, [](const Scene& scene) {
        const Outcome byRead = RunScene(scene, Polling::ReadByRead);
        const Outcome fast = RunScene(scene, Polling::FastForward);
        ASSERT_EQ(fast.calls.size(), byRead.calls.size());
        for (std::size_t i = 0; i < fast.calls.size(); ++i)
            ASSERT_TRUE(SameCall(fast.calls[i], byRead.calls[i]))
                << "call " << i << ": " << Describe(fast.calls[i]) << ", read by read " << Describe(byRead.calls[i]);
        EXPECT_EQ(fast.seen, byRead.seen);
        EXPECT_EQ(fast.end, byRead.end);
        EXPECT_EQ(fast.dac, byRead.dac);
        EXPECT_EQ(fast.text, byRead.text);
        EXPECT_GT(fast.calls.size(), 2u) << "the scene ran";
    });
}

// The other side of the same: the fast-forward does take polls on, so that a
// busy-wait costs two reads a change of the status rather than one a
// microsecond.
TEST(PollFastForward, APollCostsTwoReadsAChangeOfTheStatus) {
    const Scene& scene = *std::find_if(kScenes.begin(), kScenes.end(), [](const Scene& s) {
        return std::string(s.name) == "polls until a key comes mid-line";
    });
    gReads = 0;
    const Outcome byRead = RunScene(scene, Polling::ReadByRead);
    const int readByRead = gReads;
    gReads = 0;
    const Outcome fast = RunScene(scene, Polling::FastForward);
    ASSERT_EQ(fast.seen, byRead.seen);
    EXPECT_EQ(pc::Ticks(readByRead) * pc::kPortReadCost, byRead.seen.back()) << "one read a microsecond";
    const double lines = double(fast.seen.back()) / double(pc::kTicksPerLine);
    const double beamEvents = double(fast.seen.back()) / double(pc::kTicksPerFrame) * (pc::kScreenRows + 1);
    EXPECT_LE(double(gReads), 2 * 2 * lines + beamEvents) << "two changes a line, two reads each";
}
