// A CPU time limit whose soft value is its hard one would end the program
// with SIGKILL, the terminal still raw: at start it makes room for SIGXCPU.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/CpuLimit.h"
#include "tests/support/CaseTable.h"
#include "tests/support/PseudoTerminal.h"

namespace {

struct Limit {
    rlim_t soft, hard;
    bool operator==(const Limit&) const = default;
};

std::string Describe(rlim_t value) { return value == RLIM_INFINITY ? "unlimited" : std::to_string(value); }
std::ostream& operator<<(std::ostream& out, const Limit& limit) {
    return out << Describe(limit.soft) << ":" << Describe(limit.hard);
}

// In a child of its own: the limit set, the program's start-up step taken,
// and the limit as it then stands, sent back through a pipe.
Limit LimitAfterStartUp(Limit before) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit{before.soft, before.hard};
        ::setrlimit(RLIMIT_CPU, &limit);
        WarnBeforeTheCpuLimit();
        ::getrlimit(RLIMIT_CPU, &limit);
        const Limit after{limit.rlim_cur, limit.rlim_max};
        (void)!::write(pipe[1], &after, sizeof after);
        ::_exit(0);
    }
    ::close(pipe[1]);
    Limit after{};
    const bool read = ::read(pipe[0], &after, sizeof after) == sizeof after;
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(read);
    return after;
}

}  // namespace

TEST(CpuLimit, ASoftLimitAtTheHardOneIsLoweredASecond) {
    struct Case {
        const char* name;
        Limit before, after;
    };
    const std::vector<Case> cases = {
        {"equal", {5, 5}, {4, 5}},
        {"equal, two seconds", {2, 2}, {1, 2}},
        {"below the hard one already", {3, 7}, {3, 7}},
        {"no limit", {RLIM_INFINITY, RLIM_INFINITY}, {RLIM_INFINITY, RLIM_INFINITY}},
        {"no hard limit", {9, RLIM_INFINITY}, {9, RLIM_INFINITY}},
        {"one second: never lowered to none", {1, 1}, {1, 1}},
    };
    ForEachCase(cases, [](const Case& c) { EXPECT_EQ(LimitAfterStartUp(c.before), c.after); });
}

// `ulimit -t 1`: no whole second to take off, so a timer on the CPU time
// warns before the kernel kills.
TEST(CpuLimit, ALimitOfOneSecondEndsInSigxcpuNotSigkill) {
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);  // the default action of SIGXCPU dumps core
        rlimit limit{1, 1};
        ::setrlimit(RLIMIT_CPU, &limit);
        WarnBeforeTheCpuLimit();
        volatile unsigned long spins = 0;
        for (;;) spins = spins + 1;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(DescribeStatus(status), KilledBy(SIGXCPU));
}

// The program itself does it before it takes the terminal, as `ulimit -t`
// in the shell that starts it sets the limit.
TEST(CpuLimit, TheProgramLowersItAtStart) {
    PseudoTerminal terminal("ulimit -t 7; exec '" SMIAPP_BINARY "'", {{"TERM", "xterm-256color"}});
    ASSERT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Shows("\x1b[?1049h"); }))
        << "the program did not take the terminal: " << terminal.Output();
    std::ifstream limits("/proc/" + std::to_string(terminal.Pid()) + "/limits");
    std::string line;
    while (std::getline(limits, line) && !line.starts_with("Max cpu time")) {
    }
    EXPECT_TRUE(std::regex_search(line, std::regex("^Max cpu time +6 +7 +seconds"))) << line;
    terminal.Type("\x03\x03");
    EXPECT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Ended(); }));
}
