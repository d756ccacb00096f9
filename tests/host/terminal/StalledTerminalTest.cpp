// A terminal that stops reading (a stalled link): no write holds the program,
// a signal or a Ctrl-C still ends it, and once the terminal reads again it is
// drawn whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/posix/Process.h"
#include "host/terminal/TerminalSession.h"
#include "tests/support/CaseTable.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TerminalEmulator.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kAlternateScreen = "\x1b[?1049h";

long MillisecondsSince(Clock::time_point start) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Fills the terminal's output with what no one reads, without waiting: until
// it has taken nothing for a while, for the kernel moves what it has taken
// on, and makes room, a little later.
std::size_t FillTheTerminal() {
    const int terminal = ::open("/dev/tty", O_WRONLY | O_NONBLOCK | O_NOCTTY);
    const std::string block(4096, '.');
    std::size_t filled = 0;
    for (int idle = 0; idle < 5; std::this_thread::sleep_for(50ms)) {
        bool took = false;
        for (ssize_t written; (written = ::write(terminal, block.data(), block.size())) > 0; took = true)
            filled += std::size_t(written);
        idle = took ? 0 : idle + 1;
    }
    ::close(terminal);
    return filled;
}

// The session's side: once the terminal reads again it asks for a redraw,
// and what is written then arrives whole, after a CAN that ends whatever the
// cut write left open. The child reports what it saw in plain words.
void WriteThroughAStall(bool stalledFromTheStart) {
    if (stalledFromTheStart) FillTheTerminal();
    terminal::TerminalSession session;
    std::string report;
    if (!stalledFromTheStart) {
        const auto start = Clock::now();
        session.Write(std::string(1 << 20, 'x'));
        report += " cut after " + std::to_string(MillisecondsSince(start)) + " ms;";
    }
    const auto start = Clock::now();
    session.Write(std::string(4096, 'y'));
    report += " dropped in " + std::to_string(MillisecondsSince(start)) + " ms;";
    for (const auto waited = Clock::now(); MillisecondsSince(waited) < 20'000;) {
        session.WaitForInput(100ms);
        if (session.TakeRedraw()) {
            session.Write("redrawn:" + report + ".");
            return;
        }
    }
}

}  // namespace

TEST(StalledTerminal, WritesGiveUpAndTheTerminalIsDrawnAgainOnceItReads) {
    for (bool fromTheStart : {false, true}) {
        SCOPED_TRACE(fromTheStart ? "stalled from the start" : "stalled while writing");
        PseudoTerminal terminal([fromTheStart] { WriteThroughAStall(fromTheStart); });
        std::this_thread::sleep_for(1500ms);  // reading nothing
        ASSERT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Ended(); }));
        EXPECT_EQ(DescribeStatus(terminal.Status()), ExitedWith(0));
        const std::string& output = terminal.Output();
        const std::size_t redrawn = output.find("redrawn:");
        ASSERT_NE(redrawn, std::string::npos) << output.substr(output.size() - std::min<std::size_t>(200, output.size()));
        const std::string report = output.substr(redrawn);
        SCOPED_TRACE(report);
        const long droppedIn = std::stol(report.substr(report.find("dropped in ") + 11));
        if (!fromTheStart) {
            EXPECT_EQ(output.find('y'), std::string::npos) << "written while stalled: dropped";
            EXPECT_LT(droppedIn, 100) << "once stalled, a write does not wait";
            EXPECT_LT(output.find('x'), redrawn);
            EXPECT_LT(std::count(output.begin(), output.end(), 'x'), 1 << 20) << "the rest of the cut write dropped";
            EXPECT_EQ(output[redrawn - 1], '\x18') << "the cut write's open sequence ended";
            const long cutAfter = std::stol(report.substr(report.find("cut after ") + 10));
            EXPECT_GE(cutAfter, 400) << "a stall is half a second of taking nothing";
            EXPECT_LT(cutAfter, 3000);
        } else {
            // The kernel may make a little room later, or none: either way
            // the terminal is taken by the time it is drawn again.
            EXPECT_LT(droppedIn, 1000);
            TerminalEmulator emulator(80, 25);
            emulator.KeepAlternateScreen();
            emulator.Feed(output.substr(0, redrawn));
            EXPECT_TRUE(emulator.alternateScreen);
            EXPECT_FALSE(emulator.cursorVisible);
        }
    }
}

// A terminal that stalls and reads again only after the session gave it
// back, at its end or on a fatal signal: what was queued for it is dropped,
// so the reset is what it reads, and it gets its screen back as well as its
// modes.
TEST(StalledTerminal, AGiveBackAfterAStallReachesATerminalThatReadsAgain) {
    struct Case {
        const char* name;
        int signal;  // 0: the session's own end
        std::string status;
    } cases[] = {{"the end", 0, ExitedWith(0)}, {"a fatal signal", SIGUSR1, KilledBy(SIGUSR1)}};
    ForEachCase(cases, [](const Case& c) {
        ScratchDirectory scratch;
        PseudoTerminal terminal([&c, &scratch] {
            posix::Process process;
            terminal::TerminalSession session;
            WriteWholeFile(scratch.Path() / "queued", std::to_string(FillTheTerminal()));
            session.Write(std::string(1 << 16, 'x'));  // cut: the terminal is stalled
            if (c.signal) ::raise(c.signal);
        });
        ASSERT_TRUE(terminal.WaitForExitUnread(10s)) << "the session waited for the stalled terminal";
        ASSERT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Ended(); }));
        EXPECT_EQ(DescribeStatus(terminal.Status()), c.status);
        EXPECT_EQ(terminal.Modes(), terminal.ModesBefore()) << "stty -g";
        TerminalEmulator emulator(80, 25);
        emulator.KeepAlternateScreen();
        emulator.Feed(terminal.Output());
        const std::string& output = terminal.Output();
        const auto queued = std::stoul(ReadWholeFile(scratch.Path() / "queued"));
        EXPECT_LT(std::size_t(std::count(output.begin(), output.end(), '.')), queued)
            << "what was queued is dropped, not read before the reset";
        EXPECT_FALSE(emulator.alternateScreen) << "back on the main screen";
        EXPECT_TRUE(emulator.cursorVisible) << "the cursor shown";
    });
}

namespace {

struct StallCase {
    const char* name;
    int signal;          // 0: Ctrl-C typed twice
    std::string status;  // what the shell sees
};

}  // namespace

// The whole program on a terminal that reads for 0.3 s and then no more: a
// signal three seconds later still ends it at once, and so do two Ctrl-C,
// the terminal's modes given back, and its screen once it reads again.
TEST(StalledTerminal, SignalsAndCtrlCEndTheProgram) {
    const StallCase cases[] = {
        {"SIGTERM", SIGTERM, KilledBy(SIGTERM)},
        {"SIGUSR1", SIGUSR1, KilledBy(SIGUSR1)},
        {"SIGHUP", SIGHUP, ExitedWith(255)},
        {"Ctrl-C twice", 0, ExitedWith(255)},
    };
    ScratchDirectory scratch;
    std::vector<std::unique_ptr<PseudoTerminal>> terminals;
    std::vector<PseudoTerminal*> all;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        terminals.push_back(std::make_unique<PseudoTerminal>(
            "cd '" + scratch.Path().string() + "' && ulimit -c 0 && exec '" SMIAPP_BINARY "'",
            PseudoTerminal::Environment{{"TERM", "xterm-256color"}, {"SMIAPP_COLOR", std::nullopt}}));
        all.push_back(terminals.back().get());
    }
    ASSERT_TRUE(PumpUntil(all, [](PseudoTerminal& t) { return t.Shows(kAlternateScreen) || t.Ended(); }));
    const auto reading = Clock::now();
    while (Clock::now() - reading < 300ms)
        for (PseudoTerminal* terminal : all) terminal->Pump(10ms);
    std::this_thread::sleep_for(3s);  // reading nothing: the terminal's buffer fills

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].signal)
            ::kill(terminals[i]->Pid(), cases[i].signal);
        else
            terminals[i]->Type("\x03\x03");
    }
    const auto sent = Clock::now();
    std::vector<long> endedAfter;
    for (auto& terminal : terminals)
        endedAfter.push_back(terminal->WaitForExitUnread(2500ms) ? MillisecondsSince(sent) : -1);

    std::size_t row = 0;
    ForEachCase(cases, [&](const StallCase& c) {
        PseudoTerminal& terminal = *terminals[row];
        const long after = endedAfter[row++];
        EXPECT_GE(after, 0) << "still running 2.5 s after";
        EXPECT_LT(after, 2500);
        if (after < 0) return;
        EXPECT_EQ(DescribeStatus(terminal.Status()), c.status);
        EXPECT_EQ(terminal.Modes(), terminal.ModesBefore()) << "stty -g";
        // Read again after the end, the terminal gets its screen back too: the
        // frame data queued behind the stall was dropped for the reset.
        ASSERT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Ended(); }));
        TerminalEmulator emulator(80, 25);
        emulator.KeepAlternateScreen();
        emulator.Feed(terminal.Output());
        EXPECT_FALSE(emulator.alternateScreen) << "back on the main screen";
        EXPECT_TRUE(emulator.cursorVisible) << "the cursor shown";
    });
}
