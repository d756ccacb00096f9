// The host CPU share of the program while it waits on a real terminal: the
// pause prompt animating and the credits, which busy-wait on the VGA status
// port, and a plain key read. Each runs in a child process on a pseudo
// terminal of its own, with the terminal host pacing virtual time to the wall
// clock; the parent drains the terminal's output, sends a key after a while
// and reads the child's CPU time.
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <poll.h>

#include "app/ProgramState.h"
#include "host/common/PosixDisk.h"
#include "host/terminal/TerminalHost.h"
#include "palette/Credits.h"
#include "pc/Machine.h"
#include "screen/Console.h"
#include "screen/PausePrompt.h"

namespace {

constexpr auto kRunTime = std::chrono::seconds(10);

[[noreturn]] void RunChild(const std::function<void()>& scene) {
    setenv("COLORTERM", "truecolor", 1);
    int status = 0;
    try {
        auto host = terminal::TerminalHost::Open();
        {
            common::PosixDisk disk;
            pc::Machine machine(*host, disk);
            pc::MachineScope scope(machine);
            machine.Advance(0);
            ResetProgramState();
            InitConsole();
            scene();
        }
        host->Restore();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "child: %s\n", error.what());
        status = 1;
    }
    _exit(status);
}

void Measure(const char* name, const std::function<void()>& scene) {
    int master = -1;
    winsize size{25, 80, 0, 0};
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (child == 0) RunChild(scene);

    std::size_t bytes = 0;
    bool keySent = false;
    double seconds = 0;
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 10) > 0) {
            char buffer[65536];
            const ssize_t count = ::read(master, buffer, sizeof buffer);
            if (count <= 0) break;
            bytes += std::size_t(count);
        }
        if (!keySent && std::chrono::steady_clock::now() - start >= kRunTime) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            [[maybe_unused]] const ssize_t written = ::write(master, "x", 1);
            keySent = true;
        }
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    ::close(master);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%-28s CPU %6.3f s of %.1f s wall = %5.2f %% of one core; %7.0f B/s to the terminal;"
                " %ld voluntary switches/s%s\n",
                name, cpu, seconds, 100.0 * cpu / seconds, double(bytes) / seconds,
                long(double(usage.ru_nvcsw) / seconds), WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (child failed)");
}

}  // namespace

int main() {
    Measure("pause prompt animating", [] {
        WriteText(ShortText("A screen to read, then the pause prompt."));
        ShowPausePrompt(31, 24);
        GetKey();
    });
    Measure("credits (raster bars)", [] {
        ShowCredits();
        GetKey();
    });
    Measure("blocked in a key read", [] { GetKey(); });
    return 0;
}
