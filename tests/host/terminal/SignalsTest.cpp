// Signals sent to the program while it holds the terminal: each way out gives
// the terminal back (its modes, the main screen, the cursor), leaves no file
// half-written, and ends with the status the shell expects.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/terminal/TerminalProbe.h"
#include "host/terminal/TerminalSession.h"
#include "host/posix/PosixDisk.h"
#include "host/posix/Process.h"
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
    // What it answered to the program's questions is no paste mark.
    char answers[256];
    while (vterm_output_read(terminal.Terminal(), answers, sizeof answers) > 0) {
    }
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

// A terminal that speaks the keyboard protocol, as kitty answers the
// questions at start: its keyboard flags, the cursor one column on after é
// on row 2, its device attributes.
constexpr std::string_view kKittyAnswers = "\x1b[?0u\x1b[2;2R\x1b[?62;52c";
constexpr std::string_view kQuestionsAsked = "\x1b[c";
constexpr std::string_view kPushDisambiguate = "\x1b[>1u", kPopKeyboardMode = "\x1b[<u";
// Ctrl-C and Ctrl-Z as such a terminal reports them.
constexpr std::string_view kReportedCtrlC = "\x1b[99;5u", kReportedCtrlZ = "\x1b[122;5u";

// The keyboard protocol's pushes and pops in the order they came: > and <.
std::string KeyboardModeChanges(const std::string& bytes) {
    std::string changes;
    for (std::size_t at = bytes.find("\x1b[", 0); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        const std::string_view rest = std::string_view(bytes).substr(at);
        if (rest.starts_with(kPushDisambiguate)) changes += '>';
        if (rest.starts_with(kPopKeyboardMode)) changes += '<';
    }
    return changes;
}

// The pop before the terminal leaves the alternate screen, whose mode it is.
void ExpectKeyboardModePopped(const PseudoTerminal& terminal) {
    const std::string& output = terminal.Output();
    const std::size_t pop = output.rfind(kPopKeyboardMode), leave = output.rfind("\x1b[?1049l");
    ASSERT_NE(pop, std::string::npos) << "never popped";
    EXPECT_LT(pop, leave) << "popped on the main screen";
    EXPECT_GT(pop, output.rfind(kPushDisambiguate));
}

std::string AsReported(const std::string& typed) {
    std::string reported;
    for (char c : typed) reported += c == '\x03' ? std::string(kReportedCtrlC) : std::string(1, c);
    return reported;
}

// The whole program on a terminal of its own for each case, all at once. A
// terminal that has `answers` gives them to the questions at start, and its
// case waits until the program has taken what they offer.
struct Runs {
    std::vector<std::unique_ptr<PseudoTerminal>> terminals;
    bool ended = false;

    std::vector<PseudoTerminal*> All() const {
        std::vector<PseudoTerminal*> all;
        for (const auto& terminal : terminals) all.push_back(terminal.get());
        return all;
    }
};

// Starts them and sends each its signal and keys; with `untilEnded`, waits
// for every one to end.
Runs RunEachCase(const std::vector<SignalCase>& cases, const ScratchDirectory& scratch,
                 std::string_view answers = {}, bool untilEnded = true) {
    Runs runs;
    std::vector<PseudoTerminal*> all;
    for (const SignalCase& c : cases) {
        const fs::path directory = scratch.Path() / c.name;
        fs::create_directories(directory / "tmp");
        runs.terminals.push_back(std::make_unique<PseudoTerminal>(
            "cd '" + directory.string() + "' && ulimit -c 0 && exec '" SMIAPP_BINARY "'",
            PseudoTerminal::Environment{{"TERM", "xterm-256color"},
                                        {"TMPDIR", (directory / "tmp").string()},
                                        {"SMIAPP_COLOR", std::nullopt},
                                        {"SMIAPP_CHARSET", std::nullopt},
                                        {"ESCDELAY", std::nullopt}}));
        all.push_back(runs.terminals.back().get());
    }
    if (!answers.empty()) {
        // Each answers the moment it is asked, as a terminal does: the program
        // waits for the answer only briefly, and a busy machine starts the
        // programs far apart.
        std::vector<const PseudoTerminal*> answered;
        const auto answer = [&](PseudoTerminal& t) {
            if (t.Ended()) return true;
            if (std::find(answered.begin(), answered.end(), &t) == answered.end()) {
                if (!t.Shows(kQuestionsAsked)) return false;
                t.Type(answers);
                answered.push_back(&t);
            }
            return t.Shows(kPushDisambiguate);
        };
        if (!PumpUntil(all, answer)) return runs;
    }
    // The terminal is taken, so its signals are set up: the program runs.
    if (!PumpUntil(all, [](PseudoTerminal& t) { return t.Shows(kAlternateScreen) || t.Ended(); })) return runs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].signal) ::kill(runs.terminals[i]->Pid(), cases[i].signal);
        runs.terminals[i]->Type(answers.empty() ? cases[i].typed : AsReported(cases[i].typed));
    }
    if (untilEnded) runs.ended = PumpUntil(all, [](PseudoTerminal& t) { return t.Ended(); });
    return runs;
}

}  // namespace

// The whole program on a terminal of its own, one per signal, all at once.
TEST(Signals, EachWayOutGivesTheTerminalBack) {
    ScratchDirectory scratch;
    const std::vector<SignalCase> cases = SignalCases();
    const Runs runs = RunEachCase(cases, scratch);
    const bool ended = runs.ended;

    std::size_t row = 0;
    ForEachCase(cases, [&](const SignalCase& c) {
        const PseudoTerminal& terminal = *runs.terminals[row++];
        ASSERT_TRUE(ended) << DescribeStatus(terminal.Status());
        EXPECT_TRUE(terminal.Shows(kAlternateScreen)) << "the program had taken the terminal";
        EXPECT_EQ(DescribeStatus(terminal.Status()), c.status);
        ExpectTerminalGivenBack(terminal);
        const fs::path directory = scratch.Path() / c.name;
        EXPECT_EQ(Entries(directory), std::vector<std::string>{"tmp"}) << "nothing left behind";
        EXPECT_TRUE(Entries(directory / "tmp").empty());
        EXPECT_EQ(KeyboardModeChanges(terminal.Output()), "") << "a terminal that did not answer is not asked";
    });
}

// The same ways out on a terminal that speaks the keyboard protocol: the
// disambiguate flag pushed once it has answered, and popped on every way
// out, on the alternate screen, before the process ends. Ctrl-C comes as a
// key report, and still stops the program.
TEST(Signals, EachWayOutPopsTheKeyboardMode) {
    ScratchDirectory scratch;
    const std::vector<SignalCase> cases = SignalCases();
    const Runs runs = RunEachCase(cases, scratch, kKittyAnswers);

    std::size_t row = 0;
    ForEachCase(cases, [&](const SignalCase& c) {
        const PseudoTerminal& terminal = *runs.terminals[row++];
        ASSERT_TRUE(runs.ended) << DescribeStatus(terminal.Status());
        EXPECT_EQ(DescribeStatus(terminal.Status()), c.status);
        ExpectTerminalGivenBack(terminal);
        EXPECT_EQ(KeyboardModeChanges(terminal.Output()), "><");
        ExpectKeyboardModePopped(terminal);
        EXPECT_TRUE(Entries(scratch.Path() / c.name / "tmp").empty());
    });
}

// A stop gives the terminal back, the keyboard mode popped; the return takes
// it again, the mode pushed again: Ctrl-Z as the protocol reports it, which
// the program carries out itself, and a stop from outside. (The stop itself
// is not carried out here, in an orphaned process group.)
TEST(Signals, AStopPopsTheKeyboardModeAndTheReturnPushesIt) {
    struct StopCase {
        const char* name;
        int signal;
        std::string_view typed;
    };
    const StopCase cases[] = {{"Ctrl-Z as a key", 0, kReportedCtrlZ}, {"SIGTSTP", SIGTSTP, ""}};
    std::vector<SignalCase> runsOf;
    for (const StopCase& c : cases) runsOf.push_back({c.name, c.signal, ExitedWith(255), std::string(c.typed)});
    ScratchDirectory scratch;
    const Runs runs = RunEachCase(runsOf, scratch, kKittyAnswers, false);
    const std::vector<PseudoTerminal*> all = runs.All();
    const bool retaken = PumpUntil(all, [](PseudoTerminal& t) {
        return KeyboardModeChanges(t.Output()) == "><>" || t.Ended();
    });
    for (PseudoTerminal* terminal : all) terminal->Type(std::string(kReportedCtrlC) + std::string(kReportedCtrlC));
    const bool ended = PumpUntil(all, [](PseudoTerminal& t) { return t.Ended(); });

    std::size_t row = 0;
    ForEachCase(cases, [&](const StopCase&) {
        const PseudoTerminal& terminal = *all[row++];
        ASSERT_TRUE(retaken && ended) << KeyboardModeChanges(terminal.Output());
        EXPECT_EQ(DescribeStatus(terminal.Status()), ExitedWith(255));
        EXPECT_EQ(KeyboardModeChanges(terminal.Output()), "><><");
        // Given back in between: the main screen, with the mode popped before it.
        const std::string& output = terminal.Output();
        const std::size_t firstPop = output.find(kPopKeyboardMode);
        const std::size_t left = output.find("\x1b[?1049l", firstPop);
        const std::size_t secondPush = output.find(kPushDisambiguate, firstPop);
        EXPECT_LT(left, secondPush);
        EXPECT_LT(output.find(kAlternateScreen, left), secondPush) << "pushed on the alternate screen";
        ExpectKeyboardModePopped(terminal);
        ExpectTerminalGivenBack(terminal);
    });
}

// A report half-written when a signal comes: the terminal session's handler
// has the disk's temporary file removed before the signal ends the process.
// A busy machine may let the program look at its terminal only after its
// wait for the answers ran out: answers that came in time count all the same.
// Here the program is stopped while it waits and goes on well after the wait.
TEST(Signals, AnswersThatCameInTimeCountHoweverLateTheyAreSeen) {
    ScratchDirectory scratch;
    const Runs runs = RunEachCase({{"stopped while it waits", 0, ExitedWith(255), ""}}, scratch, {}, false);
    ASSERT_FALSE(runs.terminals.empty());
    PseudoTerminal& terminal = *runs.terminals.front();
    ::kill(terminal.Pid(), SIGSTOP);
    terminal.Type(kKittyAnswers);
    ::usleep(useconds_t(std::chrono::microseconds(2 * terminal::kProbePatience).count()));
    ::kill(terminal.Pid(), SIGCONT);
    const std::vector<PseudoTerminal*> all = runs.All();
    const bool pushed = PumpUntil(all, [](PseudoTerminal& t) { return t.Shows(kPushDisambiguate) || t.Ended(); });
    terminal.Type(std::string(kReportedCtrlC) + std::string(kReportedCtrlC));
    const bool ended = PumpUntil(all, [](PseudoTerminal& t) { return t.Ended(); });
    ASSERT_TRUE(pushed && ended);
    EXPECT_EQ(KeyboardModeChanges(terminal.Output()), "><");
    EXPECT_EQ(DescribeStatus(terminal.Status()), ExitedWith(255));
}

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
            posix::Process process;
            {
                terminal::TerminalSession session;
                posix::PosixDisk disk;
                pc::Disk::Handle file = 0;
                if (disk.Create("X.APP", file) != 0 || disk.Write(file, "the first half of a report\r\n") != 0)
                    return;
                session.Write("written");
                // A terminate or a quit ends the input: the run ends its own way, then by the signal.
                pollfd wake{posix::Process::WakeDescriptor(), POLLIN, 0};
                while (!posix::Process::TakeEvents().inputEnded) ::poll(&wake, 1, -1);
            }
            process.EndWith(0);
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

namespace {

// Deeper and deeper until the stack is gone.
[[gnu::noinline]] int Overflow(int depth) {
    volatile char frame[1024];
    frame[0] = char(depth);
    return depth > 1'000'000'000 ? frame[0] : Overflow(depth + 1) + frame[0];
}

}  // namespace

// A stack overflow under a small stack limit (ulimit -s 56): the fatal
// signal's handler runs on a stack of its own, so the terminal is given back
// as for any other fatal signal.
TEST(Signals, AStackOverflowGivesTheTerminalBack) {
    PseudoTerminal terminal([] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        posix::Process process;
        terminal::TerminalSession session;
        session.Write("taken.");
        rlimit stack{};
        ::getrlimit(RLIMIT_STACK, &stack);
        stack.rlim_cur = 56 * 1024;
        ::setrlimit(RLIMIT_STACK, &stack);
        std::printf("%d", Overflow(0));
    });
    ASSERT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Ended(); }));
    EXPECT_TRUE(terminal.Shows("taken."));
    EXPECT_EQ(DescribeStatus(terminal.Status()), KilledBy(SIGSEGV));
    ExpectTerminalGivenBack(terminal);
}

// While the session holds the terminal, pastes come marked and xterm sends Alt
// as ESC and the key. Each taking saves the user's meta-sends-escape before
// setting it, and each giving back restores it: a stop (not carried out here,
// in an orphaned process group) and the end.
TEST(Signals, InputModesWhileTheTerminalIsHeldAndGivenBackAfter) {
    PseudoTerminal terminal([] {
        posix::Process process;
        terminal::TerminalSession session;
        session.Write("taken.");
        ::raise(SIGTSTP);
        if (posix::Process::TakeEvents().resumed) session.Reenter();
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
        posix::Process process;
        terminal::TerminalSession session;
        ::raise(SIGINT);
        ::raise(SIGINT);
        session.Write("interrupts: " + std::to_string(posix::Process::TakeEvents().interrupts) + ".");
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
