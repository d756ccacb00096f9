// 50 callers at once, each a whole run of smiapp --telnet with the same board
// name, as a board's socket unit would start them: their reports (50, each
// the whole-run fixture, in 50 directories), each process's memory (private,
// from /proc/PID/smaps_rollup, and its peak RSS) and the CPU the 50 take
// together while they wait at a field; beside them the terminal host's
// figures for one user. Goals: private <= 2 MB and peak RSS <= 8 MB each, the
// 50 waiting <= 0.5 % of one core.
//
// The callers are scripted BBS terminals (they answer as CTerm) on socket
// pairs; nothing goes over a network.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc/BiosKeys.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ScriptedCaller.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kCallers = 50;
constexpr auto kWaiting = 10s;  // how long the CPU of the waiting callers is measured
constexpr auto kPatience = 180s;
constexpr std::string_view kAtTheForm = "Enter your BBS Name:";

long long CpuNs(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = 0;
    schedstat >> ns;
    return ns;
}

// Kilobytes of a /proc/PID file's field: "Private_Dirty:", "VmRSS:", ...
long Field(pid_t pid, const char* file, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    long total = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) total += std::atol(line.c_str() + field.size());
    return total;
}
// A process's own peak, from /proc/PID/status while it lives: wait4's
// ru_maxrss also counts the pages the process had between fork and exec,
// which are this benchmark's, so a child of a grown benchmark looks grown.
long PeakKb(pid_t pid) { return Field(pid, "status", "VmHWM:"); }
long PrivateKb(pid_t pid) {
    return Field(pid, "smaps_rollup", "Private_Clean:") + Field(pid, "smaps_rollup", "Private_Dirty:");
}

struct Figures {
    double cpuPercent = 0;  // of one core, while waiting at the field
    long privateKb = 0, rssKb = 0, peakKb = 0;
};

// The terminal host for one user, on a pseudo terminal: the same key, the same wait.
Figures TerminalHostFigures(const fs::path& directory) {
    Figures figures;
    int master = -1;
    winsize size{25, 80, 0, 0};
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("SMIAPP_CHARSET", "utf-8", 1);
        ::execl(SMIAPP_BINARY, SMIAPP_BINARY, nullptr);
        ::_exit(127);
    }
    std::string output;
    const auto pump = [&](std::chrono::milliseconds wait) {
        pollfd watch{master, POLLIN, 0};
        if (::poll(&watch, 1, int(wait.count())) > 0) {
            char buffer[65536];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0) output.append(buffer, std::size_t(got));
            if (output.find("\x1b[c") != std::string::npos && output.find("\x1b[c") + 3 == output.size()) {
                const char answer[] = "\x1b[?62;22c";
                [[maybe_unused]] ssize_t ignored = ::write(master, answer, sizeof answer - 1);
            }
        }
    };
    const auto start = Clock::now();
    while (Clock::now() - start < 2s) pump(20ms);
    [[maybe_unused]] ssize_t ignored = ::write(master, "123456", 6);
    while (output.find(kAtTheForm) == std::string::npos && Clock::now() - start < kPatience) pump(20ms);
    const auto settled = Clock::now() + 2s;
    while (Clock::now() < settled) pump(20ms);
    const long long before = CpuNs(pid);
    const auto measured = Clock::now();
    while (Clock::now() - measured < kWaiting) pump(20ms);
    figures.cpuPercent = double(CpuNs(pid) - before) / double(std::chrono::nanoseconds(Clock::now() - measured).count()) * 100;
    figures.privateKb = PrivateKb(pid);
    figures.rssKb = Field(pid, "status", "VmRSS:");
    figures.peakKb = PeakKb(pid);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    return figures;
}

}  // namespace

int main() {
    ScratchDirectory scratch;
    const fs::path reports = scratch.Path() / "reports";
    const std::string fixture =
        ReadWholeFile(fs::path(SMIAPP_SOURCE_DIR) / "tests/app/fixtures/typical-run.APP.expected");

    std::vector<std::unique_ptr<ScriptedCaller>> callers;
    for (int i = 0; i < kCallers; ++i) {
        ScriptedCaller::Options options;
        options.arguments = {"--telnet", "--reports", reports.string()};
        options.errors = (scratch.Path() / ("caller-" + std::to_string(i) + ".errors")).string();
        callers.push_back(std::make_unique<ScriptedCaller>(options));
        callers.back()->Type("123456");
    }
    // Every caller at the first field, and settled there.
    std::vector<std::size_t> read(kCallers, 0);
    std::vector<std::string> seen(kCallers);
    const auto start = Clock::now();
    for (int atForm = 0; atForm < kCallers && Clock::now() - start < kPatience;) {
        atForm = 0;
        for (int i = 0; i < kCallers; ++i) {
            callers[i]->Pump(1ms);
            seen[i] += callers[i]->DataFrom(read[i]);
            if (seen[i].size() > 4096) seen[i].erase(0, seen[i].size() - 4096);
            if (seen[i].find(kAtTheForm) != std::string::npos) {
                ++atForm;
                seen[i] = std::string(kAtTheForm);  // found: kept found
            }
        }
    }
    const auto settled = Clock::now() + 2s;
    while (Clock::now() < settled)
        for (auto& caller : callers) caller->Pump(1ms);

    std::vector<long long> before(kCallers);
    for (int i = 0; i < kCallers; ++i) before[i] = CpuNs(callers[i]->Pid());
    const auto measured = Clock::now();
    while (Clock::now() - measured < kWaiting)
        for (auto& caller : callers) caller->Pump(2ms);
    const double seconds = std::chrono::duration<double>(Clock::now() - measured).count();
    long long cpuNs = 0;
    long mostPrivate = 0, mostRss = 0;
    for (int i = 0; i < kCallers; ++i) {
        cpuNs += CpuNs(callers[i]->Pid()) - before[i];
        mostPrivate = std::max(mostPrivate, PrivateKb(callers[i]->Pid()));
        mostRss = std::max(mostRss, Field(callers[i]->Pid(), "status", "VmRSS:"));
    }

    // The rest of each run, typed ahead.
    const std::string rest = TypedKeys(QuestionnaireKeys()) + "kx";
    for (auto& caller : callers) caller->Type(rest);
    // Each peak as last read before the process ended.
    std::vector<long> peaks(kCallers, 0);
    for (bool running = true; running && Clock::now() - start < 2 * kPatience;) {
        running = false;
        for (int i = 0; i < kCallers; ++i)
            if (!callers[i]->Status()) {
                running = true;
                peaks[i] = std::max(peaks[i], PeakKb(callers[i]->Pid()));
                callers[i]->Pump(1ms);
            }
    }
    int reportsEqual = 0, directories = 0, ended = 0;
    long mostPeak = 0, mostMaxRss = 0;
    for (int i = 0; i < kCallers; ++i) {
        ended += callers[i]->Status().has_value();
        mostPeak = std::max(mostPeak, peaks[i]);
        mostMaxRss = std::max(mostMaxRss, callers[i]->PeakKilobytes());
    }
    for (const auto& entry : fs::directory_iterator(reports)) {
        ++directories;
        reportsEqual += fs::exists(entry.path() / "My_BBS.APP") && ReadWholeFile(entry.path() / "My_BBS.APP") == fixture;
    }

    fs::create_directories(scratch.Path() / "terminal");
    const Figures terminal = TerminalHostFigures(scratch.Path() / "terminal");

    std::printf("%d callers of smiapp --telnet at once, each a whole run with the board named \"My BBS\"\n", kCallers);
    std::printf("  sessions ended:              %d of %d\n", ended, kCallers);
    std::printf("  report directories:          %d, reports equal to the fixture: %d   (goal: %d and %d)\n",
                directories, reportsEqual, kCallers, kCallers);
    std::printf("  CPU of the %d waiting at a field: %.3f %% of one core   (goal: <= 0.5 %%)\n", kCallers,
                double(cpuNs) / (seconds * 1e9) * 100);
    std::printf("  private memory, the most of any:  %ld kB   (goal: <= 2048 kB)\n", mostPrivate);
    std::printf("  RSS while waiting, the most:      %ld kB\n", mostRss);
    std::printf("  peak RSS, the most of any:        %ld kB   (goal: <= 8192 kB)\n", mostPeak);
    std::printf("  wait4's ru_maxrss, the most:      %ld kB   (with the pages between fork and exec)\n", mostMaxRss);
    std::printf("The terminal host for one user, waiting at the same field\n");
    std::printf("  CPU: %.3f %% of one core, private memory %ld kB, RSS %ld kB, peak RSS %ld kB\n",
                terminal.cpuPercent, terminal.privateKb, terminal.rssKb, terminal.peakKb);
    return ended == kCallers && reportsEqual == kCallers && directories == kCallers ? 0 : 1;
}
