// The process's signals, one by one, in a child of their own: what each
// becomes (an event, a fatal signal's undoing, nothing), and how the process
// ends after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include "host/posix/FatalSignalUndo.h"
#include "host/posix/Process.h"
#include "tests/support/CaseTable.h"
#include "tests/support/PseudoTerminal.h"

namespace {

// Runs inside a signal handler, so it calls `write` directly: that is async-signal-safe, as stdio
// is not. The 7 counts the characters of "undone." without the closing null.
void SayUndone() noexcept { [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, "undone.", 7); }

// The count is always there, even at 0, and the flags follow in a fixed order, so the tests can
// compare whole strings: one interrupt and a hangup give "interrupts 1, input ended."
std::string Describe(const posix::Process::Events& events) {
    return "interrupts " + std::to_string(events.interrupts) + (events.inputEnded ? ", input ended" : "") +
           (events.resized ? ", resized" : "") + (events.resumed ? ", resumed" : "") + ".";
}

}  // namespace

TEST(Process, EachSignalIsAnEventAFatalEndOrNothing) {
    struct Case {
        const char* name;
        int signal;
        int times;
        bool ignoredBefore;  // ignored on the way in, as under nohup
        std::string shown;   // what the child wrote
        // How the child ended, as `DescribeStatus` words it. A row can show events and still end
        // in `KilledBy`: SIGTERM is first handed over as the input's end, and the process dies of
        // it only in `EndWith`.
        std::string status;
    } cases[] = {
        {"SIGINT twice: two breaks", SIGINT, 2, false, "interrupts 2.", ExitedWith(0)},
        {"SIGHUP: the input's end", SIGHUP, 1, false, "interrupts 0, input ended.", ExitedWith(0)},
        {"SIGHUP under nohup, all the same", SIGHUP, 1, true, "interrupts 0, input ended.", ExitedWith(0)},
        {"SIGTERM: the input's end, then the signal's", SIGTERM, 1, false, "interrupts 0, input ended.",
         KilledBy(SIGTERM)},
        {"SIGQUIT: the same", SIGQUIT, 1, false, "interrupts 0, input ended.", KilledBy(SIGQUIT)},
        {"SIGTERM ignored on the way in stays ignored", SIGTERM, 1, true, "interrupts 0.", ExitedWith(0)},
        {"SIGWINCH: a resize", SIGWINCH, 1, false, "interrupts 0, resized.", ExitedWith(0)},
        {"SIGCONT: going on", SIGCONT, 1, false, "interrupts 0, resumed.", ExitedWith(0)},
        {"SIGPIPE: an error, not a death", SIGPIPE, 1, false, "interrupts 0.", ExitedWith(0)},
        {"SIGXFSZ: the same", SIGXFSZ, 1, false, "interrupts 0.", ExitedWith(0)},
        {"SIGUSR1: fatal, its undoing run first", SIGUSR1, 1, false, "undone.", KilledBy(SIGUSR1)},
        {"SIGSEGV: the same", SIGSEGV, 1, false, "undone.", KilledBy(SIGSEGV)},
        {"SIGRTMIN: the same", SIGRTMIN, 1, false, "undone.", KilledBy(SIGRTMIN)},
    };
    ForEachCase(cases, [](const Case& c) {
        // The body runs in the child, since several rows kill the process that raises the signal.
        PseudoTerminal child([&c] {
            // Must come before `Process` is built, so that it meets the signal already ignored.
            // The two rows that use this differ: SIGHUP is still taken as an event, SIGTERM stays
            // ignored.
            if (c.ignoredBefore) std::signal(c.signal, SIG_IGN);
            posix::Process process;
            // Registered before the raise. In the fatal rows the child dies inside `raise`, so
            // "undone." is all it writes and no "interrupts" text follows.
            const posix::UndoStep undo = posix::UndoOnFatalSignal(SayUndone);
            // `raise` returns only after the handler has run, so two SIGINTs count as 2 and don't
            // merge into one pending signal.
            for (int i = 0; i < c.times; ++i) ::raise(c.signal);
            // Withdrawn once the raise is survived, so the step no longer stands when `EndWith`
            // lets SIGTERM or SIGQUIT kill the child; those rows expect no "undone."
            posix::ForgetUndo(undo);
            const std::string events = Describe(posix::Process::TakeEvents());
            // Written unbuffered, because `_exit` flushes no stdio. It also skips the destructor
            // of `process`, so the status comes from `EndWith` alone.
            [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, events.data(), events.size());
            ::_exit(process.EndWith(0));
        });
        // Output and status are complete only once the child has ended. A failed ASSERT returns
        // from this lambda alone.
        ASSERT_TRUE(PumpUntil({&child}, [](PseudoTerminal& t) { return t.Ended(); }));
        EXPECT_EQ(child.Output(), c.shown);
        EXPECT_EQ(DescribeStatus(child.Status()), c.status);
    });
}

// Taken once more after the events were taken, nothing is left: each comes once.
TEST(Process, EventsAreTakenOnce) {
    PseudoTerminal child([] {
        posix::Process process;
        ::raise(SIGINT);
        ::raise(SIGHUP);
        // Both raises came before this, so the first take gives "interrupts 1, input ended." and
        // the second must find the count back at 0 and the flag cleared.
        const std::string first = Describe(posix::Process::TakeEvents());
        const std::string second = Describe(posix::Process::TakeEvents());
        const std::string both = first + " " + second;
        [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, both.data(), both.size());
    });
    ASSERT_TRUE(PumpUntil({&child}, [](PseudoTerminal& t) { return t.Ended(); }));
    EXPECT_EQ(child.Output(), "interrupts 1, input ended. interrupts 0.");
}

// No host, and nothing of the program, sets a signal's disposition or the
// stack its handlers run on: the process does, for every host alike.
TEST(Process, SetsEverySignalsDispositionItself) {
    namespace fs = std::filesystem;
    const fs::path source = SMIAPP_SOURCE_DIR;
    std::vector<std::string> setters;
    // Only these folders are searched, so a new source folder has to be added here. The tests are
    // left out because they set dispositions themselves, as the first test does with `SIG_IGN`.
    for (const char* folder : {"app", "host", "screen", "fields", "palette", "content", "pc"}) {
        for (const auto& entry : fs::recursive_directory_iterator(source / folder)) {
            const fs::path& path = entry.path();
            // Paths are compared by their text, which works because each entry's path is built
            // from the same `source` prefix. `Process.h` is not exempt.
            if (path == source / "host/posix/Process.cpp") continue;
            if (path.extension() != ".cpp" && path.extension() != ".h") continue;
            std::ifstream in(path);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // A plain text search, so a mention in a comment counts too. `SIG_IGN` and `SIG_DFL`
            // catch calls that pass the signal in a variable, which "signal(SIG" doesn't match.
            for (const char* call : {"sigaction(", "signal(SIG", "sigaltstack(", "SIG_IGN", "SIG_DFL"})
                if (text.find(call) != std::string::npos) {
                    setters.push_back(path.lexically_relative(source).string() + ": " + call);
                    // A file is listed once at most, under the first call in the list that it
                    // contains.
                    break;
                }
        }
    }
    // Compared with an empty vector rather than tested by `empty()`, so that a failure prints the
    // files and calls found.
    EXPECT_EQ(setters, std::vector<std::string>{});
}
