// How much host time the emulated PC needs for a frame of virtual time when the
// program busy-waits on the VGA status register, as the fades and the credits
// do: by a loop of port reads, and by the machine's poll, which the program
// uses; and how many accesses the machine actually has to answer, of the reads
// a busy-wait would make one by one.
#include <chrono>
#include <cstdio>

#include "host/headless/MemoryDisk.h"
#include "pc/Machine.h"
#include "pc/Ports.h"

namespace {

long gReads = 0;

// A host that takes the frames and asks for nothing: what is measured is the
// machine alone.
class QuietHost : public pc::Host {
public:
    pc::Ticks Present(const pc::Frame&) override { return pc::kNever; }
    void SetTone(int, pc::Ticks) override {}
    pc::Ticks Service(pc::KeyboardLine&, pc::Ticks) override { return pc::kNever; }
    void Bell() override {}
};

// A call of its own for each wait, as the program's are: in WebAssembly a
// loop that never returns would run on in the baseline compiler's code.
[[gnu::noinline]] void WaitForRetraceStart() {
    while (++gReads, pc::PortIn(0x3DA) & 0x08) {
    }
    while (++gReads, !(pc::PortIn(0x3DA) & 0x08)) {
    }
}

// The same wait as the program makes it: the machine's poll.
[[gnu::noinline]] void PollForRetraceStart() {
    ++gReads, pc::PollPort(0x3DA, 0x08, 0x00);
    ++gReads, pc::PollPort(0x3DA, 0x08, 0x08);
}

// The credits' count of scan lines: each edge of the display-disabled bit.
[[gnu::noinline]] void ReadLinesOfAFrame() {
    for (int line = 0; line < 320; ++line) {
        while (++gReads, pc::PortIn(0x3DA) & 0x01) {
        }
        while (++gReads, !(pc::PortIn(0x3DA) & 0x01)) {
        }
    }
    WaitForRetraceStart();
}

[[gnu::noinline]] void PollLinesOfAFrame() {
    for (int line = 0; line < 320; ++line) {
        ++gReads, pc::PollPort(0x3DA, 0x01, 0x00);
        ++gReads, pc::PollPort(0x3DA, 0x01, 0x01);
    }
    PollForRetraceStart();
}

void Measure(const char* what, void (*waitForRetrace)(), int frames) {
    QuietHost host;
    headless::MemoryDisk disk;
    pc::Machine machine(host, disk);
    pc::MachineScope scope(machine);
    machine.Advance(0);

    gReads = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) waitForRetrace();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const double virtualSeconds = pc::ToMilliseconds(machine.Now()) / 1000.0;
    std::printf("== %s\n", what);
    std::printf("frames emulated:            %d (%.1f s virtual)\n", frames, virtualSeconds);
    std::printf("host time per frame:        %.1f us\n", seconds * 1e6 / frames);
    std::printf("port accesses per frame:    %.0f made, of %.0f reads one by one\n", double(gReads) / frames,
                double(machine.Now()) / double(pc::kPortReadCost) / frames);
    std::printf("host time per access made:  %.1f ns\n", seconds * 1e9 / double(gReads));
    std::printf("CPU share at real speed:    %.3f %% of one core (busy-waiting all the time)\n",
                100.0 * seconds / virtualSeconds);
}

}  // namespace

int main() {
    // About 1000 s of virtual time each.
    Measure("a loop of port reads", WaitForRetraceStart, 70000);
    Measure("the machine's poll, as the program waits", PollForRetraceStart, 70000);
    Measure("320 scan lines counted by loops of reads, then the retrace", ReadLinesOfAFrame, 70000);
    Measure("320 scan lines counted by the machine's poll, then the retrace", PollLinesOfAFrame, 70000);
    return 0;
}
