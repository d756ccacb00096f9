#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ProgramSequence.h"
#include "host/terminal/TerminalHost.h"
#include "pc/Machine.h"
#include "pc/ProgramHalt.h"
#if SMIAPP_WINDOW
#include "host/window/WindowHost.h"
#endif

namespace {

constexpr const char* kUsage = "usage: smiapp [--help | --version | --window]\n";

void PrintHelp() {
    std::printf(
        "smiapp - the ShadeMesh International (SMi) application generator\n"
        "\n"
        "usage: smiapp [--help | --version | --window]\n"
        "\n"
        "Run it in a terminal of at least 80x25. It shows the network's logo and rules,\n"
        "asks its questions on three form screens and writes the application report,\n"
        "named after the board (for example My_BBS.APP), in the current directory.\n"
        "Ctrl-C stops it at once (exit status 255).\n"
        "\n"
        "  --window   run it in a window of its own instead, drawn as a VGA draws it,\n"
        "             with the PC speaker's beeps; Alt+Enter toggles full screen,\n"
        "             Ctrl-C, Ctrl-Break or closing the window stop it\n"
        "\n"
        "Environment:\n"
        "  SMIAPP_COLOR=truecolor|256  colour depth to draw with; by default 24-bit\n"
        "                              colour when COLORTERM says so, else 256 colours\n"
        "  ESCDELAY=ms                 how long a lone Escape waits for the rest of a\n"
        "                              key sequence (25 ms; 100 ms over SSH). Under tmux,\n"
        "                              also set tmux's own escape-time low\n"
        "\n"
        "Exit status: 0 after a normal run, 255 after Ctrl-C, 2 when no window can be\n"
        "opened, otherwise the error number of a failed output (the report names it).\n");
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
    const bool inWindow = argc == 2 && std::strcmp(argv[1], "--window") == 0;
    if (argc > 1 && !inWindow) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            PrintHelp();
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("smiapp %s\n", SMIAPP_VERSION);
            return 0;
        }
        std::fputs(kUsage, stderr);
        return 2;
    }

    int openFailure = 0;
    std::optional<OpenedHost> host = OpenHost(inWindow, openFailure);
    if (!host) return openFailure;

    int status = 0;
    std::string report;
    try {
        pc::Machine machine(*host->host);
        pc::MachineScope scope(machine);
        machine.Advance(0);
        status = RunProgram();
    } catch (const pc::ProgramHalt& halt) {
        status = halt.ExitStatus();
        report = halt.Report();
    } catch (const std::exception& error) {
        host->restore();
        std::fprintf(stderr, "smiapp: %s\n", error.what());
        return 1;
    }
    host->restore();
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    return status;
}
