// The resident memory of smiapp --window on an X server of the benchmark's
// own (Xvfb), where GL would draw on the CPU and SDL's software renderer draws
// instead: read from /proc once the logo shows, and again once it has stood a
// while, with the sound as SDL's dummy driver and as this machine has it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tools/XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1024, kScreenHeight = 768;
constexpr int kPictureWidth = 720, kPictureHeight = 400;  // the window opens at scale 1, centred
constexpr double kGoalMegabytes = 16;

// A field of /proc/PID/status in kB, 0 if absent.
long StatusKilobytes(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return 0;
}

// Whether the window shows the logo: many of its pixels in colour, neither the
// black it opens with nor the root window's black and white.
bool LogoShows(const std::filesystem::path& screenFile) {
    const XwdScreen screen(screenFile);
    if (!screen.Valid()) return false;
    const int left = (kScreenWidth - kPictureWidth) / 2, top = (kScreenHeight - kPictureHeight) / 2;
    int coloured = 0;
    for (int y = top; y < top + kPictureHeight; y += 2)
        for (int x = left; x < left + kPictureWidth; x += 2) {
            const std::uint32_t pixel = screen.At(x, y);
            coloured += pixel != 0 && pixel != 0xFFFFFF;
        }
    return coloured > 2000;
}

void Measure(const XvfbServer& xvfb, const char* sound, const char* audioDriver) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_RENDER_DRIVER");
        if (audioDriver)
            ::setenv("SDL_AUDIODRIVER", audioDriver, 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(120);
        ::execl(SMIAPP_BINARY, SMIAPP_BINARY, "--window", static_cast<char*>(nullptr));
        ::_exit(121);
    }
    const auto deadline = Clock::now() + 60s;
    while (!LogoShows(xvfb.ScreenFile()) && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
    if (!LogoShows(xvfb.ScreenFile())) {
        std::printf("%-26s the logo never showed\n", sound);
    } else {
        const double shown = StatusKilobytes(child, "VmRSS") / 1024.0;
        std::this_thread::sleep_for(3s);
        const double stood = StatusKilobytes(child, "VmRSS") / 1024.0;
        const double peak = StatusKilobytes(child, "VmHWM") / 1024.0;
        std::printf("%-26s resident %5.1f MB as the logo shows, %5.1f MB 3 s on, peak %5.1f MB  (goal <= %.0f MB)\n",
                    sound, shown, stood, peak, kGoalMegabytes);
    }
    ::kill(child, SIGTERM);  // the window closes
    ::waitpid(child, nullptr, 0);
}

}  // namespace

int main() {
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("smiapp-window-memory-" + std::to_string(::getpid()));
    int status = 0;
    {
        XvfbServer xvfb(directory, kScreenWidth, kScreenHeight);
        if (!xvfb.Running()) {
            std::printf("no X server for the window: %s\n", xvfb.Problem().c_str());
            status = 1;
        } else {
            std::printf("smiapp --window under Xvfb at %dx%d\n", kScreenWidth, kScreenHeight);
            Measure(xvfb, "sound: SDL's dummy driver", "dummy");
            Measure(xvfb, "sound: this machine's", nullptr);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return status;
}
