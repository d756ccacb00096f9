#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A child process on a pseudo terminal of its own, as a terminal emulator runs
// one: the terminal is its controlling terminal and its standard input, output
// and error. The test types at it, reads everything it writes, signals it and
// collects its exit status.
class PseudoTerminal {
public:
    // Changes to the test's environment for the child: a value, or nullopt to unset.
    using Environment = std::map<std::string, std::optional<std::string>>;

    // Runs `script` with /bin/sh -c. With "exec" in front, Pid() is the program's own.
    explicit PseudoTerminal(const std::string& script, const Environment& environment = {},
                            int columns = 80, int rows = 25);
    // Runs `body` in the child, which then ends with status 0.
    explicit PseudoTerminal(const std::function<void()>& body, int columns = 80, int rows = 25);
    // A child still running is killed.
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    pid_t Pid() const { return pid_; }
    void Type(std::string_view bytes) const;
    // Closes the terminal's side, as a terminal window closed or a dropped
    // line does: the child's terminal hangs up. Nothing more is read.
    void HangUp();

    // Reads what the child wrote, waiting up to `wait` for it; notes its end.
    // Gives what this call read (valid until the next).
    std::string_view Pump(std::chrono::milliseconds wait);
    const std::string& Output() const { return output_; }
    bool Shows(std::string_view text) const { return output_.find(text) != std::string::npos; }

    // The child has ended and the terminal has nothing more to read.
    bool Ended() const { return status_.has_value() && closed_; }
    // Waits up to `patience` for the child to end, reading nothing it writes
    // meanwhile (as a terminal that stopped reading); true once it has.
    bool WaitForExitUnread(std::chrono::milliseconds patience);
    // The terminal's foreground process group, to signal as a shell signals a job.
    pid_t ForegroundGroup() const;
    int Status() const { return status_.value_or(-1); }  // as waitpid gives it

    // The terminal's modes as `stty -g` shows them: when the child started,
    // and now (they outlive the child).
    const std::string& ModesBefore() const { return modesBefore_; }
    std::string Modes() const;

private:
    void Start(const std::function<void()>& child, int columns, int rows);

    int master_ = -1;
    pid_t pid_ = -1;
    std::string output_;
    std::string modesBefore_;
    std::optional<int> status_;
    bool closed_ = false;
};

constexpr std::chrono::seconds kPseudoTerminalPatience{60};  // a loaded machine may be slow

// Pumps every terminal until `done` holds for each of them, or patience runs out.
bool PumpUntil(const std::vector<PseudoTerminal*>& terminals,
               const std::function<bool(PseudoTerminal&)>& done,
               std::chrono::steady_clock::duration patience = kPseudoTerminalPatience);

// "exited 3", "killed by SIGTERM": a wait status in words, for comparisons.
std::string DescribeStatus(int status);
std::string ExitedWith(int code);
std::string KilledBy(int signal);
