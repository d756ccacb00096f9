// Prints how long the fades and the credits take in virtual time, and what one
// virtual second of the credits loop costs the host when the clock runs free
// (a paced host spends about that share of one CPU on it).
#include <chrono>
#include <cstdio>
#include <ctime>

#include "app/ProgramState.h"
#include "host/headless/HeadlessHost.h"
#include "palette/Credits.h"
#include "palette/Dac.h"
#include "palette/Fades.h"
#include "pc/Machine.h"
#include "screen/Console.h"

namespace {

double CpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Bench {
    explicit Bench(std::vector<headless::ScriptEvent> script)
        : host(std::move(script)), machine(host, host.Disk()), scope(machine) {
        host.KeepFrames(false);
        machine.Advance(0);
        ResetProgramState();
        InitConsole();
    }
    headless::HeadlessHost host;
    pc::Machine machine;
    pc::MachineScope scope;
};

void Report(const char* what, pc::Ticks duration) {
    std::printf("%-36s %9.2f ms  %7.2f frames\n", what, pc::ToMilliseconds(duration),
                double(duration) / double(pc::kTicksPerFrame));
}

template <typename F>
pc::Ticks Timed(pc::Machine& machine, F&& f) {
    const pc::Ticks start = machine.Now();
    f();
    return machine.Now() - start;
}

}  // namespace

int main() {
    {
        Bench b({});
        SavePalette();
        b.machine.Advance(pc::kTicksPerFrame / 2);
        Report("BlackOutPalette, called mid-frame", Timed(b.machine, BlackOutPalette));
        WaitVerticalRetrace();
        Report("FadeIn, called at a retrace start", Timed(b.machine, FadeIn));
        b.machine.Advance(pc::kTicksPerFrame / 2);
        Report("FadeIn, called mid-frame", Timed(b.machine, FadeIn));
        WaitVerticalRetrace();
        Report("FadeOut, called at a retrace start", Timed(b.machine, FadeOut));
        b.machine.Advance(pc::kTicksPerFrame / 2);
        Report("FadeOut, called mid-frame", Timed(b.machine, FadeOut));
    }
    {
        const double virtualSeconds = 20;
        Bench b({headless::ScriptEvent{pc::Milliseconds(std::int64_t(virtualSeconds * 1000)), {'x', false}}});
        const double cpu = CpuSeconds();
        const auto wall = std::chrono::steady_clock::now();
        const pc::Ticks duration = Timed(b.machine, ShowCredits);
        const double cpuUsed = CpuSeconds() - cpu;
        const double wallUsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        Report("ShowCredits until a key at 20 s", duration);
        std::printf("credits loop, free-running host: %.3f s CPU (%.3f s wall) for %.1f s virtual\n", cpuUsed,
                    wallUsed, pc::ToMilliseconds(duration) / 1000);
        std::printf("  = %.1f%% of one CPU per virtual second\n",
                    100 * cpuUsed / (pc::ToMilliseconds(duration) / 1000));
    }
}
