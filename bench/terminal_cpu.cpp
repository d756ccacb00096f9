// The host CPU share of the program while it waits on a real terminal: the
// pause prompt animating, the credits as their bars brighten and once they
// have settled, the fades, which busy-wait on the VGA status port, and a plain
// key read. Each scene runs in a child process on a pseudo terminal of its
// own, with the terminal host pacing virtual time to the wall clock; the
// parent drains the terminal's output, reads the child's time on a CPU from
// the kernel over windows of the scene, and sends a key at the end.
//
// Beside each figure stands the floor of this machine: the CPU of a process
// that does nothing but sleep until each moment the terminal received output
// from the program, and write those bytes then. Waking and writing cost what
// they cost here; what the program spends above the floor is its own.
//
// usage: bench_terminal_cpu [scene name ...]   (all scenes when none is named)
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

#include "SceneOnAHost.h"
#include "host/terminal/TerminalHost.h"
#include "palette/Credits.h"
#include "palette/Dac.h"
#include "palette/Fades.h"
#include "pc/Machine.h"
#include "screen/Console.h"
#include "screen/PausePrompt.h"
#include "tests/support/ProcessSample.h"
#include "tests/support/PseudoTerminal.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr auto kRunTime = std::chrono::seconds(10);

// A stretch of a scene, in seconds from its start, and the most CPU it may take.
struct Window {
    const char* name;
    double from, to;
    std::optional<double> goalPercent;
};

struct Scene {
    const char* name;
    std::function<void()> run;
    std::vector<Window> windows;
};

// The credits' bars reach full brightness 122 frames (1.7 s) in.
const std::vector<Scene> kScenes = {
    {"pause",
     [] {
         WriteText(ShortText("A screen to read, then the pause prompt."));
         ShowPausePrompt(31, 24);
         GetKey();
     },
     {{"pause prompt animating", 1, 10, 0.05}}},
    {"credits",
     [] {
         ShowCredits();
         GetKey();
     },
     {{"credits emerging", 0.1, 1.6, 0.5}, {"credits settled", 2.5, 10, 0.05}}},
    {"fades",
     [] {
         WriteText(ShortText("A screen that fades out and in again."));
         SavePalette();
         do {
             FadeOut();
             FadeIn();
         } while (!KeyWaiting());
         GetKey();
     },
     {{"fades out and in", 0.5, 10, 0.5}}},
    {"key", [] { GetKey(); }, {{"blocked in a key read", 1, 10, std::nullopt}}},
};

void RunTheProgram(const std::function<void()>& scene) {
    setenv("COLORTERM", "truecolor", 1);
    auto host = terminal::TerminalHost::Open();
    RunSceneOn(*host, scene);
    host->Restore();
}

// Output as the terminal received it: when, in seconds from the start, and what.
struct Received {
    double at;
    std::string bytes;
};

// What one run of a child on a pty gave: the samples at the windows' edges,
// and all the terminal received.
struct Run {
    std::vector<std::optional<std::pair<double, ProcessSample>>> samples;
    std::vector<Received> received;
    bool failed = false;
};

Run RunOnAPty(const std::vector<Window>& windows, const std::function<void()>& child) {
    const Clock::time_point start = Clock::now();
    PseudoTerminal terminal([&] {
        try {
            child();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "child: %s\n", error.what());
            _exit(1);
        }
    });

    // Samples at the edges of the windows, taken as the parent passes them.
    std::vector<double> edges;
    for (const Window& window : windows) edges.insert(edges.end(), {window.from, window.to});
    Run run;
    run.samples.resize(edges.size());
    bool keySent = false;
    while (!terminal.Ended()) {
        const std::string_view output = terminal.Pump(std::chrono::milliseconds(5));
        if (!output.empty()) run.received.push_back({Seconds(Clock::now() - start).count(), std::string(output)});
        const double at = Seconds(Clock::now() - start).count();
        for (std::size_t i = 0; i < edges.size(); ++i)
            if (!run.samples[i] && at >= edges[i])
                if (auto sample = SampleProcess(terminal.Pid())) run.samples[i] = {at, *sample};
        if (!keySent && at >= Seconds(kRunTime).count()) {
            terminal.Type("x");
            keySent = true;
        }
    }
    run.failed = DescribeStatus(terminal.Status()) != ExitedWith(0);
    return run;
}

// The floor's child: sleeps on its terminal as the program does, and writes
// what the program wrote, when the terminal received it, until the key comes
// that ends the scene.
void Replay(const std::vector<Received>& received) {
    termios raw{};
    ::tcgetattr(STDIN_FILENO, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    const Clock::time_point start = Clock::now();
    for (const Received& output : received) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                Seconds(output.at) - (Clock::now() - start));
            if (left.count() <= 0) break;
            pollfd fd{STDIN_FILENO, POLLIN, 0};
            const timespec timeout{time_t(left.count() / 1'000'000'000), long(left.count() % 1'000'000'000)};
            if (::ppoll(&fd, 1, &timeout, nullptr) > 0) return;  // the key: the scene is over
        }
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, output.bytes.data(), output.bytes.size());
    }
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    ::ppoll(&fd, 1, nullptr, nullptr);
}

struct Share {
    double seconds, cpuPercent, wakeUps;
};

std::optional<Share> ShareOver(const Run& run, std::size_t window) {
    const auto& from = run.samples[2 * window];
    const auto& to = run.samples[2 * window + 1];
    if (!from || !to) return std::nullopt;
    const double seconds = to->first - from->first;
    return Share{seconds, 100.0 * double(to->second.cpuNs - from->second.cpuNs) / 1e9 / seconds,
                 double(to->second.wakeUps - from->second.wakeUps) / seconds};
}

void Measure(const Scene& scene) {
    const Run program = RunOnAPty(scene.windows, [&] { RunTheProgram(scene.run); });
    const Run floor = RunOnAPty(scene.windows, [&] { Replay(program.received); });
    std::size_t bytes = 0;
    for (const Received& output : program.received) bytes += output.bytes.size();

    for (std::size_t w = 0; w < scene.windows.size(); ++w) {
        const Window& window = scene.windows[w];
        const std::optional<Share> share = ShareOver(program, w);
        if (!share) {
            std::printf("%-24s no figures: the scene ended early\n", window.name);
            continue;
        }
        std::printf("%-24s %4.1f s  CPU %6.3f %%", window.name, share->seconds, share->cpuPercent);
        if (window.goalPercent)
            std::printf(" (goal <= %.2f %%: %-6s)", *window.goalPercent,
                        share->cpuPercent <= *window.goalPercent ? "met" : "MISSED");
        else
            std::printf("%24s", "");
        std::printf("  %5.1f wake-ups/s", share->wakeUps);
        if (const std::optional<Share> least = ShareOver(floor, w)) {
            std::printf("   floor %6.3f %%, %5.1f wake-ups/s", least->cpuPercent, least->wakeUps);
            if (least->cpuPercent > 0) std::printf("   %.2fx the floor", share->cpuPercent / least->cpuPercent);
        }
        std::printf("\n");
    }
    std::printf("%-24s %7.0f B/s to the terminal over the scene%s\n", "", double(bytes) / Seconds(kRunTime).count(),
                program.failed || floor.failed ? " (child failed)" : "");
}

}  // namespace

int main(int argc, char** argv) {
    for (const Scene& scene : kScenes) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], scene.name) == 0;
        if (wanted) Measure(scene);
    }
    return 0;
}
