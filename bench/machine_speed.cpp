// How much host time the emulated PC needs for a second of virtual time when the
// program busy-waits on the VGA status register, as the fades and the credits do.
#include <chrono>
#include <cstdio>

#include "host/headless/HeadlessHost.h"
#include "pc/Machine.h"
#include "pc/Ports.h"

namespace {

void WaitForRetraceStart() {
    while (pc::PortIn(0x3DA) & 0x08) {
    }
    while (!(pc::PortIn(0x3DA) & 0x08)) {
    }
}

}  // namespace

int main() {
    headless::HeadlessHost host({headless::ScriptEvent{pc::Milliseconds(3'600'000), {pc::CharacterKey('x'), false}}});
    host.KeepFrames(false);
    pc::Machine machine(host, host.Disk());
    pc::MachineScope scope(machine);
    machine.Advance(0);

    constexpr int kFrames = 7000;  // about 100 s of virtual time
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) WaitForRetraceStart();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const double virtualSeconds = pc::ToMilliseconds(machine.Now()) / 1000.0;
    const double portReads = double(machine.Now()) / double(pc::kPortReadCost);
    std::printf("frames emulated:            %d (%.1f s virtual)\n", kFrames, virtualSeconds);
    std::printf("host time per frame:        %.1f us\n", seconds * 1e6 / kFrames);
    std::printf("host time per port read:    %.1f ns\n", seconds * 1e9 / portReads);
    std::printf("CPU share at real speed:    %.2f %% of one core (busy-waiting all the time)\n",
                100.0 * seconds / virtualSeconds);
    return 0;
}
