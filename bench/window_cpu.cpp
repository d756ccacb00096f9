// The host CPU share of the program in a window, on an X server of the
// benchmark's own (Xvfb): the credits, which busy-wait on the VGA status port
// every scan line, while their bands emerge (every frame a new picture) and
// once they have settled (the same picture, frame after frame); the pause
// prompt animating; and a key read with the cursor blinking. Each runs in a
// child process with the window host pacing virtual time to the wall clock;
// the parent reads the child's CPU time, and how often its threads woke, from /proc.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "SceneOnAHost.h"
#include "host/window/WindowHost.h"
#include "palette/Credits.h"
#include "pc/Machine.h"
#include "screen/Console.h"
#include "screen/PausePrompt.h"
#include "tools/XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Goal {
    double cpuPercent;
    double wakeUpsPerSecond;  // 0: none set
};

struct Span {
    const char* what;
    std::chrono::milliseconds from, to;  // after the window is open
    Goal goal;
};

// The CPU time the child's threads have had so far, in seconds, to the
// nanosecond as the scheduler counts it (the first figure of each thread's
// schedstat), rather than in the clock ticks of /proc/PID/stat.
double CpuSeconds(pid_t pid) {
    double seconds = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long nanoseconds = 0;
        if (in >> nanoseconds) seconds += double(nanoseconds) / 1e9;
    }
    return seconds;
}

// How often the child's threads have been woken so far: every context switch
// of every thread, as /proc counts them.
long WakeUps(pid_t pid) {
    long count = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);)
            if (line.find("ctxt_switches:") != std::string::npos) count += std::stol(line.substr(line.find(':') + 1));
    }
    return count;
}

long Threads(pid_t pid) {
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    return long(std::distance(std::filesystem::directory_iterator(tasks, error), std::filesystem::directory_iterator()));
}

[[noreturn]] void RunChild(const std::function<void()>& scene, int ready) {
    int status = 0;
    try {
        auto host = window::WindowHost::Open();
        [[maybe_unused]] const ssize_t written = ::write(ready, "!", 1);
        try {
            RunSceneOn(*host, scene);
        } catch (const std::exception&) {
            // the halt at the end: the window closed
        }
        host->Restore();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "child: %s\n", error.what());
        status = 1;
    }
    _exit(status);
}

std::string Figure(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void Measure(const char* name, const std::function<void()>& scene, const std::vector<Span>& spans) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) std::exit(1);
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        RunChild(scene, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    char signal = 0;
    if (::read(pipeEnds[0], &signal, 1) != 1) {
        std::printf("%-28s the window did not open\n", name);
        ::waitpid(child, nullptr, 0);
        return;
    }
    ::close(pipeEnds[0]);
    const auto open = Clock::now();
    for (const Span& span : spans) {
        std::this_thread::sleep_until(open + span.from);
        const double cpuFrom = CpuSeconds(child);
        const long wakeUpsFrom = WakeUps(child);
        const auto wallFrom = Clock::now();
        std::this_thread::sleep_until(open + span.to);
        const double cpu = CpuSeconds(child) - cpuFrom;
        const double wakeUps = double(WakeUps(child) - wakeUpsFrom);
        const double wall = std::chrono::duration<double>(Clock::now() - wallFrom).count();
        std::string goal;
        if (span.goal.cpuPercent > 0) goal = "  (goal <= " + Figure(span.goal.cpuPercent, 1) + " %";
        if (span.goal.wakeUpsPerSecond > 0) goal += ", <= " + Figure(span.goal.wakeUpsPerSecond, 0) + " wake-ups/s";
        if (!goal.empty()) goal += ")";
        std::printf("%-28s %-20s CPU %6.3f s of %5.1f s wall = %5.2f %% of one core, %5.1f wake-ups/s, %ld threads%s\n",
                    name, span.what, cpu, wall, 100.0 * cpu / wall, wakeUps / wall, Threads(child), goal.c_str());
    }
    ::kill(child, SIGTERM);  // the window closes: Ctrl-Break
    ::waitpid(child, nullptr, 0);
}

}  // namespace

int main() {
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("smiapp-window-cpu-" + std::to_string(::getpid()));
    int status = 0;
    {
        XvfbServer xvfb(directory, 1024, 768);
        if (!xvfb.Running()) {
            std::printf("no X server for the window: %s\n", xvfb.Problem().c_str());
            status = 1;
        } else {
            ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
            ::unsetenv("WAYLAND_DISPLAY");
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            std::printf("under Xvfb at 1024x768, the window at scale 1 (720x400)%s\n",
                        std::getenv("SDL_RENDER_DRIVER") ? (std::string(", SDL_RENDER_DRIVER=") +
                                                            std::getenv("SDL_RENDER_DRIVER")).c_str()
                                                         : "");
            Measure("credits (raster bars)",
                    [] {
                        ShowCredits();
                        GetKey();
                    },
                    {{"while bands emerge", 200ms, 1700ms, {2.5, 0}}, {"settled", 3s, 13s, {0.3, 0}}});
            Measure("pause prompt animating",
                    [] {
                        WriteText(ShortText("A screen to read, then the pause prompt."));
                        ShowPausePrompt(31, 24);
                        GetKey();
                    },
                    {{"", 1s, 11s, {}}});
            Measure("key read, cursor blinking",
                    [] {
                        SetCursorShape(kVisibleCursor);
                        GetKey();
                    },
                    {{"", 1s, 11s, {0.3, 20}}});
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return status;
}
