#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "app/ApplicationFile.h"
#include "app/ProgramSequence.h"
#include "host/terminal/TerminalHost.h"
#include "pc/Machine.h"
#include "pc/ProgramHalt.h"

namespace {

constexpr const char* kUsage = "usage: smiapp [-h | --help | --version]\n";

void PrintHelp() {
    std::printf(
        "smiapp - the ShadeMesh International (SMi) application generator\n"
        "\n"
        "usage: smiapp [-h | --help | --version]\n"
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
        "\n"
        "Exit status: 0 after a normal run, 255 after Ctrl-C, 1 without a terminal to\n"
        "run in or with a bad setting, 2 for a bad option, otherwise the error number of\n"
        "a failed output (the report names it). See smiapp(1).\n");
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

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) return HandleArguments(argc, argv);

    // A broken output and a file-size limit come back as errors (EPIPE, EFBIG)
    // that the program reports, rather than as signals that kill it mid-write.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    std::unique_ptr<terminal::TerminalHost> host;
    try {
        host = terminal::TerminalHost::Open();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "smiapp: %s\n", error.what());
        return 1;
    }

    int status = 0;
    std::string report;
    std::string notice;
    try {
        pc::Machine machine(*host);
        pc::MachineScope scope(machine);
        machine.Advance(0);
        status = RunProgram();
        if (StandardErrorIsForAPerson()) notice = ApplicationFileNotice();
    } catch (const pc::ProgramHalt& halt) {
        status = halt.ExitStatus();
        report = halt.Report();
        notice = halt.Notice();
    } catch (const std::exception& error) {
        host->Restore();
        std::fprintf(stderr, "smiapp: %s\n", error.what());
        return 1;
    }
    host->Restore();
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    if (!notice.empty()) std::fprintf(stderr, "smiapp: %s\n", notice.c_str());
    return status;
}
