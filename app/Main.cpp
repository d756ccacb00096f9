#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/ApplicationFile.h"
#include "app/ProgramSequence.h"
#include "host/common/PosixDisk.h"
#include "host/terminal/TerminalHost.h"
#include "pc/Machine.h"
#include "pc/ProgramHalt.h"
#if SMIAPP_WINDOW
#include "host/window/WindowHost.h"
#endif

namespace {

constexpr const char* kUsage = "usage: smiapp [-h | --help | --version | --window]\n";

void PrintHelp() {
    std::printf(
        "smiapp - the ShadeMesh International (SMi) application generator\n"
        "\n"
        "usage: smiapp [-h | --help | --version | --window]\n"
        "\n"
        "Run it in a terminal of at least 80x25. It shows the network's logo and rules,\n"
        "asks its questions on three form screens and writes the application report,\n"
        "named after the board (for example My_BBS.APP), in the current directory.\n"
        "The terminal is assumed to be UTF-8, whatever the locale says.\n"
        "\n"
        "Ctrl-C stops it (exit status 255) when it next reads a key or writes, so a\n"
        "fade under way ends first; a second Ctrl-C stops it at once.\n"
        "Ctrl-Z suspends it, as in any terminal program; fg brings it back.\n"
        "\n"
        "  --window   run it in a window of its own instead, drawn as a VGA draws it,\n"
        "             with the PC speaker's beeps; Alt+Enter toggles full screen,\n"
        "             Ctrl-C, Ctrl-Break or closing the window stop it\n"
        "\n"
        "Environment:\n"
        "  TERM                        must name a terminal with colour and cursor\n"
        "                              movement: neither unset nor \"dumb\"\n"
        "  SMIAPP_COLOR=truecolor|256|linux\n"
        "                              colour depth to draw with; by default the Linux\n"
        "                              console's palette when TERM=linux, 24-bit colour\n"
        "                              when COLORTERM says so, else 256 colours\n"
        "  ESCDELAY=ms                 how long a lone Escape waits for the rest of a\n"
        "                              key sequence (25 ms; 100 ms over SSH). Under tmux,\n"
        "                              also set tmux's own escape-time low\n"
        "  TMPDIR                      where a report that cannot be written is saved\n"
        "                              instead (else /tmp)\n"
        "  LC_ALL, LC_CTYPE, LANG      when none names UTF-8, a lone byte 0xBD or 0xAD\n"
        "                              is xterm's Alt = or Alt - (its 8-bit Meta)\n"
        "\n"
        "Exit status: 0 after a normal run, 255 after Ctrl-C, 1 without a terminal to\n"
        "run in or with a bad setting, 2 for a bad option or when no window can be\n"
        "opened, otherwise the error number of a failed output (the report names it).\n"
        "See smiapp(1).\n");
}

// The command line has something for it: answers it; returns the exit status.
int HandleArguments(int argc, char** argv) {
    const std::string_view first = argv[1];
    const bool help = first == "-h" || first == "--help";
    const bool version = first == "--version";
    if (argc == 2 && help) {
        PrintHelp();
        return 0;
    }
    if (argc == 2 && version) {
        std::printf("smiapp %s\n", SMIAPP_VERSION);
        return 0;
    }
    const std::string_view wrong = help || version ? std::string_view(argv[2]) : first;
    const char* what = wrong.starts_with("-") ? "unknown option" : "unexpected argument";
    std::fprintf(stderr, "smiapp: %s '%.*s'\n", what, int(wrong.size()), wrong.data());
    std::fputs(kUsage, stderr);
    return 2;
}

// A line about how the run went is for a person: on a terminal, or kept in a
// log file, but not for a pipe that a script reads.
bool StandardErrorIsForAPerson() {
    struct stat status {};
    if (::fstat(STDERR_FILENO, &status) != 0) return false;
    return S_ISREG(status.st_mode) || ::isatty(STDERR_FILENO);
}

// What the program runs in, and how to give back what it took.
struct OpenedHost {
    std::unique_ptr<pc::Host> host;
    std::function<void()> restore;
};

// The terminal, or a window of its own. On failure it says why on stderr and
// gives no host, the exit status in `status`.
std::optional<OpenedHost> OpenHost(bool inWindow, int& status) {
    try {
        if (inWindow) {
#if SMIAPP_WINDOW
            std::unique_ptr<window::WindowHost> host = window::WindowHost::Open();
            window::WindowHost* opened = host.get();
            return OpenedHost{std::move(host), [opened] { opened->Restore(); }};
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

}  // namespace

int main(int argc, char** argv) {
    const bool inWindow = argc == 2 && std::string_view(argv[1]) == "--window";
    if (argc > 1 && !inWindow) return HandleArguments(argc, argv);

    // A broken output and a file-size limit come back as errors (EPIPE, EFBIG)
    // that the program reports, rather than as signals that kill it mid-write.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    int openFailure = 0;
    std::optional<OpenedHost> host = OpenHost(inWindow, openFailure);
    if (!host) return openFailure;

    int status = 0;
    std::string report;
    std::string notice;
    try {
        common::PosixDisk disk;
        pc::Machine machine(*host->host, disk);
        pc::MachineScope scope(machine);
        machine.Advance(0);
        status = RunProgram();
        if (StandardErrorIsForAPerson()) notice = ApplicationFileNotice();
    } catch (const pc::ProgramHalt& halt) {
        status = halt.ExitStatus();
        report = halt.Report();
        notice = halt.Notice();
    } catch (const std::exception& error) {
        host->restore();
        std::fprintf(stderr, "smiapp: %s\n", error.what());
        return 1;
    }
    host->restore();
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    if (!notice.empty()) std::fprintf(stderr, "smiapp: %s\n", notice.c_str());
    return status;
}
