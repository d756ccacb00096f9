// Signals sent to the program while it holds the terminal: each way out gives
// the terminal back (its modes, the main screen, the cursor), leaves no file
// half-written, and ends with the status the shell expects.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vterm.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/terminal/TerminalSession.h"
#include "host/common/PosixDisk.h"
#include "tests/support/CaseTable.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TerminalEmulator.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAlternateScreen = "\x1b[?1049h";

// What a terminal shows once it has taken every byte: read through libvterm.
struct TerminalState {
    bool alternateScreen = false;
    bool cursorVisible = true;
    bool bracketedPaste = false;  // a paste would come marked
};

TerminalState StateAfter(const std::string& bytes) {
    TerminalEmulator terminal(80, 25);
    terminal.KeepAlternateScreen();
    terminal.Feed(bytes);
    vterm_keyboard_start_paste(terminal.Terminal());
    const bool pasteMarked = vterm_output_get_buffer_current(terminal.Terminal()) > 0;
    return {terminal.alternateScreen, terminal.cursorVisible, pasteMarked};
}

// libvterm knows nothing of xterm's meta-sends-escape: what the bytes did to
// it, in order, by the final byte of each CSI ? 1036: s saved, h set, l reset,
// r restored.
std::string MetaSendsEscapeChanges(const std::string& bytes) {
    constexpr std::string_view kMode = "\x1b[?1036";
    std::string changes;
    for (std::size_t at = bytes.find(kMode); at != std::string::npos; at = bytes.find(kMode, at + 1))
        if (at + kMode.size() < bytes.size()) changes += bytes[at + kMode.size()];
    return changes;
}

std::vector<std::string> Entries(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
    return names;
}

// What the terminal shows after `output`, and its modes now, as they were
// before the program took it.
void ExpectGivenBack(const PseudoTerminal& terminal, const std::string& output) {
    EXPECT_EQ(terminal.Modes(), terminal.ModesBefore()) << "stty -g";
    const TerminalState state = StateAfter(output);
    EXPECT_FALSE(state.alternateScreen) << "back on the main screen";
    EXPECT_TRUE(state.cursorVisible) << "the cursor shown";
    EXPECT_FALSE(state.bracketedPaste) << "pastes unmarked again";
    EXPECT_TRUE(MetaSendsEscapeChanges(output).ends_with('r')) << "meta-sends-escape as it was";
}

void ExpectTerminalGivenBack(const PseudoTerminal& terminal) { ExpectGivenBack(terminal, terminal.Output()); }

struct SignalCase {
    std::string name;
    int signal;           // 0: none
    std::string status;   // what the shell sees
    std::string typed;    // after the signal: a Ctrl-C ends a program that goes on
};

std::vector<SignalCase> SignalCases() {
    std::vector<SignalCase> cases;
    auto fatal = [&](const char* name, int signal) { cases.push_back({name, signal, KilledBy(signal), ""}); };
    fatal("SIGTERM", SIGTERM);
    fatal("SIGQUIT", SIGQUIT);
    fatal("SIGUSR1", SIGUSR1);
    fatal("SIGUSR2", SIGUSR2);
    fatal("SIGALRM", SIGALRM);
    fatal("SIGXCPU", SIGXCPU);
    fatal("SIGVTALRM", SIGVTALRM);
    fatal("SIGPROF", SIGPROF);
    fatal("SIGSYS", SIGSYS);
    fatal("SIGTRAP", SIGTRAP);
    fatal("SIGPWR", SIGPWR);
    fatal("SIGSTKFLT", SIGSTKFLT);
    fatal("SIGIO", SIGIO);
    fatal("SIGABRT", SIGABRT);
    fatal("SIGSEGV", SIGSEGV);
    fatal("SIGBUS", SIGBUS);
    fatal("SIGFPE", SIGFPE);
    fatal("SIGILL", SIGILL);
    fatal("SIGRTMIN", SIGRTMIN);
    fatal("SIGRTMAX", SIGRTMAX);
    // A break or a hang-up ends the run the program's own way.
    cases.push_back({"SIGINT", SIGINT, ExitedWith(255), ""});
    cases.push_back({"SIGHUP", SIGHUP, ExitedWith(255), ""});
    // Broken output and the file-size limit are errors, not deaths.
    cases.push_back({"SIGPIPE", SIGPIPE, ExitedWith(255), "\x03"});
    cases.push_back({"SIGXFSZ", SIGXFSZ, ExitedWith(255), "\x03"});
    // The second Ctrl-C ends the fade-in at once, the first would wait for it.
    cases.push_back({"Ctrl-C twice", 0, ExitedWith(255), "\x03\x03"});
    return cases;
}

}  // namespace

// The whole program on a terminal of its own, one per signal, all at once.
TEST(Signals, EachWayOutGivesTheTerminalBack) {
    ScratchDirectory scratch;
    const std::vector<SignalCase> cases = SignalCases();
    std::vector<std::unique_ptr<PseudoTerminal>> terminals;
    std::vector<PseudoTerminal*> all;
    for (const SignalCase& c : cases) {
        const fs::path directory = scratch.Path() / c.name;
        fs::create_directories(directory / "tmp");
        terminals.push_back(std::make_unique<PseudoTerminal>(
            "cd '" + directory.string() + "' && ulimit -c 0 && exec '" SMIAPP_BINARY "'",
            PseudoTerminal::Environment{{"TERM", "xterm-256color"},
                                        {"TMPDIR", (directory / "tmp").string()},
                                        {"SMIAPP_COLOR", std::nullopt},
                                        {"ESCDELAY", std::nullopt}}));
        all.push_back(terminals.back().get());
    }
    // The terminal is taken, so its signals are set up: the program runs.
    ASSERT_TRUE(PumpUntil(all, [](PseudoTerminal& t) { return t.Shows(kAlternateScreen) || t.Ended(); }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].signal) ::kill(terminals[i]->Pid(), cases[i].signal);
        terminals[i]->Type(cases[i].typed);
    }
    const bool ended = PumpUntil(all, [](PseudoTerminal& t) { return t.Ended(); });

    std::size_t row = 0;
    ForEachCase(cases, [&](const SignalCase& c) {
        const PseudoTerminal& terminal = *terminals[row++];
        ASSERT_TRUE(ended) << DescribeStatus(terminal.Status());
        EXPECT_TRUE(terminal.Shows(kAlternateScreen)) << "the program had taken the terminal";
        EXPECT_EQ(DescribeStatus(terminal.Status()), c.status);
        ExpectTerminalGivenBack(terminal);
        const fs::path directory = scratch.Path() / c.name;
        EXPECT_EQ(Entries(directory), std::vector<std::string>{"tmp"}) << "nothing left behind";
        EXPECT_TRUE(Entries(directory / "tmp").empty());
    });
}

// A report half-written when a signal comes: the terminal session's handler
// has the disk's temporary file removed before the signal ends the process.
TEST(Signals, AFileBeingWrittenIsRemoved) {
    ScratchDirectory scratch;
    const int signals[] = {SIGTERM, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGSEGV, SIGRTMIN};
    std::vector<std::unique_ptr<PseudoTerminal>> terminals;
    std::vector<PseudoTerminal*> all;
    for (int signal : signals) {
        const fs::path directory = scratch.Path() / std::to_string(signal);
        fs::create_directory(directory);
        terminals.push_back(std::make_unique<PseudoTerminal>([directory] {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            fs::current_path(directory);
            terminal::TerminalSession session;
            common::PosixDisk disk;
            pc::Disk::Handle file = 0;
            if (disk.Create("X.APP", file) != 0 || disk.Write(file, "the first half of a report\r\n") != 0)
                return;
            session.Write("written");
            for (;;) ::pause();
        }));
        all.push_back(terminals.back().get());
    }
    ASSERT_TRUE(PumpUntil(all, [](PseudoTerminal& t) { return t.Shows("written") || t.Ended(); }));
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        SCOPED_TRACE(KilledBy(signals[i]));
        const fs::path directory = scratch.Path() / std::to_string(signals[i]);
        ASSERT_EQ(Entries(directory).size(), 1u) << "the temporary file is there while it is written";
        ::kill(terminals[i]->Pid(), signals[i]);
    }
    const bool ended = PumpUntil(all, [](PseudoTerminal& t) { return t.Ended(); });
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        SCOPED_TRACE(KilledBy(signals[i]));
        ASSERT_TRUE(ended);
        EXPECT_EQ(DescribeStatus(terminals[i]->Status()), KilledBy(signals[i]));
        ExpectTerminalGivenBack(*terminals[i]);
        EXPECT_TRUE(Entries(scratch.Path() / std::to_string(signals[i])).empty());
    }
}

// While the session holds the terminal, pastes come marked and xterm sends Alt
// as ESC and the key. Each taking saves the user's meta-sends-escape before
// setting it, and each giving back restores it: a stop (not carried out here,
// in an orphaned process group) and the end.
TEST(Signals, InputModesWhileTheTerminalIsHeldAndGivenBackAfter) {
    PseudoTerminal terminal([] {
        terminal::TerminalSession session;
        session.Write("taken.");
        ::raise(SIGTSTP);
        if (session.TakeEvents().resumed) session.Reenter();
        session.Write("again.");
    });
    ASSERT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Ended(); }));
    const std::string& output = terminal.Output();
    for (std::string_view mark : {"taken.", "again."}) {
        SCOPED_TRACE(mark);
        const std::size_t at = output.find(mark);
        ASSERT_NE(at, std::string::npos) << output;
        EXPECT_TRUE(StateAfter(output.substr(0, at)).bracketedPaste);
        EXPECT_TRUE(MetaSendsEscapeChanges(output.substr(0, at)).ends_with("sh"));
    }
    EXPECT_EQ(MetaSendsEscapeChanges(output), "shrshr");
    ExpectTerminalGivenBack(terminal);
}

// Two Ctrl-C before the host looks are two breaks, not one: the second is the
// one that ends the program at once.
TEST(Signals, EveryInterruptCounts) {
    PseudoTerminal terminal([] {
        terminal::TerminalSession session;
        ::raise(SIGINT);
        ::raise(SIGINT);
        session.Write("interrupts: " + std::to_string(session.TakeEvents().interrupts) + ".");
    });
    ASSERT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Ended(); }));
    EXPECT_TRUE(terminal.Shows("interrupts: 2.")) << terminal.Output();
    EXPECT_EQ(DescribeStatus(terminal.Status()), ExitedWith(0));
    ExpectTerminalGivenBack(terminal);
}

namespace {

struct StopCase {
    std::string name;
    int signal;          // sent to the job; 0: typed
    std::string typed;
};

}  // namespace

// Under a shell with job control, each way of stopping the program gives the
// terminal back while it is stopped, and `fg` takes it again and draws the
// screen. The shell says which signal stopped it.
TEST(Signals, EveryStopGivesTheTerminalBackUntilTheJobGoesOn) {
    const std::vector<StopCase> cases = {
        {"Ctrl-Z", SIGTSTP, "\x1a"},
        {"SIGTSTP", SIGTSTP, ""},
        {"SIGTTOU", SIGTTOU, ""},
        {"SIGTTIN", SIGTTIN, ""},
    };
    ScratchDirectory scratch;
    std::vector<std::unique_ptr<PseudoTerminal>> terminals;
    std::vector<PseudoTerminal*> all;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        terminals.push_back(std::make_unique<PseudoTerminal>(
            "cd '" + scratch.Path().string() + "' && set -m && '" SMIAPP_BINARY "'; echo \"[stopped $?]\"; "
            "read line; fg; echo \"[ended $?]\"",
            PseudoTerminal::Environment{{"TERM", "xterm-256color"}, {"SMIAPP_COLOR", std::nullopt}}));
        all.push_back(terminals.back().get());
    }
    // Stopped once the screen shows something, so that its drawing again can be seen.
    const auto shows = [](const std::string& bytes) {
        TerminalEmulator emulator(80, 25);
        emulator.KeepAlternateScreen();
        emulator.Feed(bytes);
        return emulator.alternateScreen && emulator.ShowsAnything();
    };
    ASSERT_TRUE(PumpUntil(all, [&](PseudoTerminal& t) { return shows(t.Output()) || t.Ended(); }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].typed.empty())
            ::kill(-terminals[i]->ForegroundGroup(), cases[i].signal);
        else
            terminals[i]->Type(cases[i].typed);
    }
    const bool stopped = PumpUntil(all, [](PseudoTerminal& t) { return t.Shows("[stopped ") || t.Ended(); });
    std::vector<std::size_t> stoppedAt;
    std::size_t row = 0;
    ForEachCase(cases, [&](const StopCase& c) {
        PseudoTerminal& terminal = *terminals[row++];
        ASSERT_TRUE(stopped);
        const std::size_t at = terminal.Output().find("[stopped ");
        stoppedAt.push_back(at);
        ASSERT_NE(at, std::string::npos) << DescribeStatus(terminal.Status());
        EXPECT_EQ(terminal.Output().substr(at, 13), "[stopped " + std::to_string(128 + c.signal) + "]");
        ExpectGivenBack(terminal, terminal.Output().substr(0, at));
        terminal.Type("\n");  // fg
    });
    ASSERT_EQ(stoppedAt.size(), cases.size());

    // Taken again and drawn: the picture on the alternate screen.
    row = 0;
    const bool drawn = PumpUntil(all, [&](PseudoTerminal& t) {
        return shows(t.Output().substr(t.Output().find("[stopped "))) || t.Ended();
    });
    ForEachCase(cases, [&](const StopCase&) {
        PseudoTerminal& terminal = *terminals[row];
        const std::string again = terminal.Output().substr(stoppedAt[row++]);
        ASSERT_TRUE(drawn) << "the screen drawn again on the alternate screen";
        EXPECT_NE(terminal.Modes(), terminal.ModesBefore()) << "raw again";
        EXPECT_TRUE(StateAfter(again).bracketedPaste);
        terminal.Type("\x03\x03");
    });
    const bool ended = PumpUntil(all, [](PseudoTerminal& t) { return t.Ended(); });
    row = 0;
    ForEachCase(cases, [&](const StopCase&) {
        PseudoTerminal& terminal = *terminals[row++];
        ASSERT_TRUE(ended);
        EXPECT_TRUE(terminal.Shows("[ended 255]"));
        ExpectTerminalGivenBack(terminal);
    });
}
