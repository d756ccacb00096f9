/*
 * Runs a child on a pseudo terminal while the test plays the terminal emulator at the master side.
 * Both constructors go through Start, which forks and makes the master non-blocking; the script
 * form gives it a body that ends in execve. Pump gathers output into output_ and reaps the child
 * into status_, while WaitForExitUnread reaps without reading. Once status_ is set the pid is not
 * waited for or killed again, and once closed_ is set Pump reads no more.
 */
#include "tests/support/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// Joins the four flag words and every control character in hex with colons, so that two snapshots
// can be compared as plain strings.
std::string ModesOf(const termios& modes) {
    char text[512];
    int length = std::snprintf(text, sizeof text, "%x:%x:%x:%x", unsigned(modes.c_iflag),
                               unsigned(modes.c_oflag), unsigned(modes.c_cflag), unsigned(modes.c_lflag));
    for (cc_t c : modes.c_cc) length += std::snprintf(text + length, sizeof text - length, ":%x", c);
    return text;
}

// The child starts as a program started from a shell would: every signal at
// its default and none blocked, whatever the test process had set.
void ResetSignals() {
    // Ignored signals stay ignored and blocked ones stay blocked across execve, so both are undone
    // before the child's body runs.
    for (int signal = 1; signal < NSIG; ++signal) std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

PseudoTerminal::PseudoTerminal(const std::string& script, const Environment& environment, int columns,
                               int rows) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment) {
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    // These pointers go into the strings' own storage, so entries must be complete first: a later
    // push_back could move the strings.
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string shell = "/bin/sh", option = "-c", command = script;
    char* argv[] = {shell.data(), option.data(), command.data(), nullptr};
    // The shell starts with its terminal alone, as a terminal emulator starts
    // one: nothing of the test's (another terminal, the test runner's pipes)
    // for a limit on the number of descriptors to count.
    Start(
        [&] {
            ::close_range(3, ~0U, 0);
            ::execve(argv[0], argv, envp.data());
        },
        columns, rows);
}

PseudoTerminal::PseudoTerminal(const std::function<void()>& body, int columns, int rows) {
    Start(body, columns, rows);
}

void PseudoTerminal::Start(const std::function<void()>& child, int columns, int rows) {
    int slave = -1;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    termios modes{};
    ::tcgetattr(slave, &modes);
    modesBefore_ = ModesOf(modes);
    // Output still buffered at the fork would be copied into the child and could be written a
    // second time from there.
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        ::close(master_);
        // Starts a new session with the slave as controlling terminal and as descriptors 0 to 2;
        // without it the child would keep the test's own.
        if (::login_tty(slave) != 0) ::_exit(126);
        ResetSignals();
        child();
        ::_exit(0);
    }
    ::close(slave);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
    // A reaped pid may already belong to another process, so only a child not yet collected is
    // killed and waited for.
    if (!status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
}

void PseudoTerminal::Type(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t written = ::write(master_, bytes.data(), bytes.size());
        // The terminal's input queue is full; the bytes left are tried again until the child has
        // read some.
        if (written < 0 && errno == EAGAIN) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (written <= 0) return;
        bytes.remove_prefix(std::size_t(written));
    }
}

void PseudoTerminal::HangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    closed_ = true;
}

std::string_view PseudoTerminal::Pump(std::chrono::milliseconds wait) {
    const std::size_t before = output_.size();
    if (!closed_) {
        // Only this poll waits; the loop below then drains whatever is there until the
        // non-blocking read gives EAGAIN.
        pollfd watch{master_, POLLIN, 0};
        ::poll(&watch, 1, int(wait.count()));
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(master_, buffer, sizeof buffer);
            if (count > 0) {
                output_.append(buffer, std::size_t(count));
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            if (count == 0 || errno != EAGAIN) closed_ = true;  // EIO: no one has the terminal open
            break;
        }
    } else {
        // Keeps the caller's pace when there is nothing left to poll, so a loop around Pump does
        // not spin.
        std::this_thread::sleep_for(wait);
    }
    if (!status_) {
        int status = 0;
        // Output written between the last read and the child's end is not lost: Ended also needs
        // closed_, so callers waiting for it pump again.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    }
    return std::string_view(output_).substr(before);
}

// A child that blocks writing to a full terminal cannot end here, so this then gives false after
// the patience runs out.
bool PseudoTerminal::WaitForExitUnread(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!status_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

pid_t PseudoTerminal::ForegroundGroup() const { return ::tcgetpgrp(master_); }

std::string PseudoTerminal::Modes() const {
    termios modes{};
    // After HangUp the descriptor is -1, and the error text returned matches no mode string.
    if (::tcgetattr(master_, &modes) != 0) return std::string("tcgetattr: ") + std::strerror(errno);
    return ModesOf(modes);
}

bool PumpUntil(const std::vector<PseudoTerminal*>& terminals,
               const std::function<bool(PseudoTerminal&)>& done,
               std::chrono::steady_clock::duration patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        bool all = true;
        for (PseudoTerminal* terminal : terminals) {
            terminal->Pump(std::chrono::milliseconds(0));
            // done stands before all so that it is called for every terminal in each round, even
            // after one has said no.
            all = done(*terminal) && all;
        }
        if (all) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string KilledBy(int signal) {
    // The abbreviation comes without its prefix: 15 gives "TERM", hence "killed by SIGTERM". A
    // signal without one gives null and is shown by number.
    const char* name = ::sigabbrev_np(signal);
    return "killed by " + (name ? "SIG" + std::string(name) : "signal " + std::to_string(signal));
}

std::string ExitedWith(int code) { return "exited " + std::to_string(code); }

std::string DescribeStatus(int status) {
    // Status() gives -1 until the child is reaped. Otherwise this is a raw wait status: 768, which
    // is 3 shifted left by 8, reads "exited 3".
    if (status == -1) return "still running";
    if (WIFEXITED(status)) return ExitedWith(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return KilledBy(WTERMSIG(status));
    return "status " + std::to_string(status);
}
