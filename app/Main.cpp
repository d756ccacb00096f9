#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ApplicationFile.h"
#include "app/CommandAnswers.h"
#include "app/CommandLine.h"
#include "app/CpuLimit.h"
#include "app/ProgramSequence.h"
#include "host/link/LinkHost.h"
#include "host/posix/PosixDisk.h"
#include "host/posix/Process.h"
#include "host/posix/WriteAll.h"
#include "host/terminal/TerminalHost.h"
#include "pc/Machine.h"
#include "pc/ProgramHalt.h"
#if SMIAPP_WINDOW
#include "host/window/WindowHost.h"
#endif

namespace {

constexpr std::chrono::milliseconds kLastWordsStall{500};
constexpr int kBreakStatus = 255;

// A line about how the run went is for a person: on a terminal, or kept in a
// log file, but not for a pipe that a script reads.
bool StandardErrorIsForAPerson() {
    struct stat status {};
    if (::fstat(STDERR_FILENO, &status) != 0) return false;
    return S_ISREG(status.st_mode) || ::isatty(STDERR_FILENO);
}

// What the program runs in, and how to give back what it took; and whether
// the program's last words have anyone to read them on standard output.
struct OpenedHost {
    std::unique_ptr<pc::Host> host;
    std::function<void()> restore;
    std::function<bool()> lastWordsUnread = [] { return false; };
};

// The terminal, or a window of its own. On failure it says why on stderr and
// gives no host, the exit status in `status`.
std::optional<OpenedHost> OpenHost(bool inWindow, int& status) {
    try {
        if (inWindow) {
#if SMIAPP_WINDOW
            std::unique_ptr<window::WindowHost> host = window::WindowHost::Open();
            window::WindowHost* opened = host.get();
            return OpenedHost{std::move(host), [opened] { opened->Restore(); }, [opened] { return opened->Closed(); }};
#else
            std::fputs("smiapp: this smiapp was built without its window (SDL2 was missing)\n", stderr);
            status = 2;
            return std::nullopt;
#endif
        }
        std::unique_ptr<terminal::TerminalHost> host = terminal::TerminalHost::Open();
        terminal::TerminalHost* opened = host.get();
        return OpenedHost{std::move(host), [opened] { opened->Restore(); }};
    } catch (const std::exception& error) {
        std::fprintf(stderr, "smiapp: %s\n", error.what());
        status = inWindow ? 2 : 1;
        return std::nullopt;
    }
}

// One caller's session, as --telnet or --door asks.
std::optional<OpenedHost> OpenCallerHost(const CommandLine& command, int& status) {
    try {
        bbs::CallerHost caller = command.action == CommandAction::ServeDoor
                                     ? bbs::OpenDoorCaller(command.dropFile, command.reports)
                                     : bbs::OpenTelnetCaller(command.reports);
        return OpenedHost{std::move(caller.host), std::move(caller.restore)};
    } catch (const std::exception& error) {
        std::fprintf(stderr, "smiapp: %s\n", error.what());
        status = 1;
        return std::nullopt;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine command = ReadCommandLine(argc, argv);
    if (const std::optional<int> answered = AnswerCommandLine(command)) return *answered;
    const bool inWindow = command.action == CommandAction::RunInWindow;
    WarnBeforeTheCpuLimit();

    // Every signal is the process's from here on, whichever host runs.
    posix::Process process;

    int openFailure = 0;
    std::optional<OpenedHost> host =
        ServesACaller(command) ? OpenCallerHost(command, openFailure) : OpenHost(inWindow, openFailure);
    if (!host) return openFailure;

    int status = 0;
    std::string report;
    std::string lastCopy;
    std::string notice;
    posix::PosixDisk disk("smiapp");
    try {
        pc::Machine machine(*host->host, disk);
        pc::MachineScope scope(machine);
        machine.Advance(0);
        status = RunProgram();
        if (StandardErrorIsForAPerson()) notice = ApplicationFileNotice();
    } catch (const pc::ProgramHalt& halt) {
        status = halt.ExitStatus();
        report = halt.Report();
        lastCopy = halt.LastCopy();
        notice = halt.Notice();
        // Ended after the report was written: the user is told all the same.
        if (notice.empty()) notice = disk.KeptFileWritten();
    } catch (const std::exception& error) {
        host->restore();
        std::fprintf(stderr, "smiapp: %s\n", error.what());
        return process.EndWith(1);
    }
    host->restore();
    // Ctrl-Break's "^C" where the window was closed: written nowhere.
    if (status == kBreakStatus && host->lastWordsUnread()) report.clear();
    // A terminal that stopped reading is not waited for: the run is over.
    std::fflush(stdout);
    posix::WriteUnlessStalled(STDOUT_FILENO, report, kLastWordsStall);
    if (!lastCopy.empty() && !posix::WriteUnlessStalled(STDOUT_FILENO, lastCopy, kLastWordsStall))
        notice += std::string(", which failed: ") + std::strerror(errno);
    if (!notice.empty()) posix::WriteUnlessStalled(STDERR_FILENO, "smiapp: " + notice + "\n", kLastWordsStall);
    return process.EndWith(status);
}
