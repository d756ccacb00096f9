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
    // The bars brighten for 122 frames (1.7 s), then hold: a run that ends
    // at 2.5 s and one that ends 20 s later tell the two apart.
    struct CreditsRun {
        double cpu, virtualSeconds;
    };
    auto runCredits = [](double untilSeconds) {
        Bench b({headless::ScriptEvent{pc::Milliseconds(std::int64_t(untilSeconds * 1000)), {'x', false}}});
        const double cpu = CpuSeconds();
        const pc::Ticks duration = Timed(b.machine, ShowCredits);
        return CreditsRun{CpuSeconds() - cpu, pc::ToMilliseconds(duration) / 1000};
    };
    const CreditsRun emerging = runCredits(2.5), whole = runCredits(22.5);
    Report("ShowCredits until a key at 22.5 s", pc::Ticks(whole.virtualSeconds * 1000 * pc::kTicksPerMillisecond));
    std::printf("credits loop, free-running host, share of one CPU per virtual second:\n");
    std::printf("  emerging (the first 2.5 s):  %.3f %%\n", 100 * emerging.cpu / emerging.virtualSeconds);
    std::printf("  settled (the 20 s after):    %.3f %%\n",
                100 * (whole.cpu - emerging.cpu) / (whole.virtualSeconds - emerging.virtualSeconds));
}
