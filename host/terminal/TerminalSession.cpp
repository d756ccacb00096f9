#include "host/terminal/TerminalSession.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/common/FatalSignalUndo.h"
#include "host/common/WriteAll.h"

namespace terminal {

namespace {

// ---- What is taken and how it is given back, side by side ----

// The alternate screen, no autowrap (a write to the last cell must not
// scroll), a clean pen, the cursor hidden until a frame places it. For input:
// pastes marked as such (bracketed paste), and xterm's Alt sent as ESC and the
// key (meta-sends-escape) rather than as the key's character with bit 7 set,
// which in UTF-8 reads as a character of its own; its setting saved first
// (XTSAVE), for it is the user's.
constexpr std::string_view kEnterModes =
    "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[?25l\x1b[2J\x1b[?2004h\x1b[?1036s\x1b[?1036h";
// Any synchronized update ended, the pen reset, the terminal's own cursor
// shape and visibility, autowrap, pastes unmarked, meta-sends-escape as it
// was (XTRESTORE), the main screen. A terminal that knows meta-sends-escape
// but not XTRESTORE keeps it on, as most terminals send Alt anyway; switching
// it off (CSI ? 1036 l) would undo the setting of a user who keeps it on.
constexpr std::string_view kLeaveModes =
    "\x1b[?2026l\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?2004l\x1b[?1036r\x1b[?1049l";

// CAN ends whatever escape sequence a write cut short left open, and is
// nothing where none is.
constexpr char kCancel = '\x18';

termios RawModeOf(termios mode) {
    mode.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    mode.c_oflag &= ~tcflag_t(OPOST);
    mode.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
    // Ctrl-C stays a signal, so that a break reaches a program that is busy,
    // and so does Ctrl-Z, for the program has no use for code 26. Every other
    // special character is a key, and a break keeps typed-ahead keys.
    mode.c_lflag |= ISIG | NOFLSH;
    mode.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    mode.c_cc[VINTR] = 0x03;
    mode.c_cc[VQUIT] = _POSIX_VDISABLE;
    mode.c_cc[VSUSP] = 0x1A;
#ifdef VDSUSP
    mode.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    return mode;
}

// ---- State the signal handlers reach: one session per process ----

int gFd = -1, gOut = -1;
termios gSaved;
char gColourRestore[TerminalSession::kMaxColourRestore];
std::size_t gColourRestoreSize = 0;
char gInputModeTake[TerminalSession::kMaxInputMode], gInputModeGiveBack[TerminalSession::kMaxInputMode];
std::size_t gInputModeTakeSize = 0;
volatile std::sig_atomic_t gInputModeGiveBackSize = 0;
volatile std::sig_atomic_t gActive = 0;
volatile std::sig_atomic_t gInterrupts = 0, gHangUp = 0, gResized = 0, gResumed = 0;
volatile std::sig_atomic_t gCut = 0;  // the last write ended within what it wrote
int gWake[2] = {-1, -1};

using namespace std::chrono_literals;

// Frames wait for a terminal that keeps reading, however slowly, but not for
// one that stopped, nor past a Ctrl-C or a hang-up, which the program is to
// see at once.
bool InterruptedOrHungUp() { return gInterrupts || gHangUp; }
constexpr common::WritePatience kWriting{.stall = TerminalSession::kStall, .giveUp = InterruptedOrHungUp};
constexpr common::WritePatience kLeaving{.stall = TerminalSession::kStall};
// A fatal signal's handler holds every other signal: it gives the terminal
// back as best it can, and soon, whatever the terminal does.
constexpr common::WritePatience kDying{.stall = 200ms, .total = 500ms};

constexpr int kNotedSignals[] = {SIGINT, SIGHUP, SIGWINCH, SIGCONT};

// Every other signal whose default action ends the process, and which can be
// caught. SIGPIPE and SIGXFSZ are not here: the program ignores them, so that
// a broken output or a file-size limit comes back as an error.
std::vector<int> FatalSignals() {
    std::vector<int> signals = {SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1,
                                SIGSEGV, SIGUSR2, SIGALRM, SIGTERM,   SIGXCPU, SIGVTALRM,
                                SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGPOLL
    signals.push_back(SIGPOLL);
#endif
#ifdef SIGEMT
    signals.push_back(SIGEMT);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

// How each signal was handled before the session, to hand back at its end.
struct sigaction gPrevious[NSIG];
std::vector<int> gTaken;

// Async-signal-safe. The modes are set at once: draining first would wait
// for a terminal that may never read again. The keyboard's mode goes first,
// on the screen it was pushed on.
void GiveBack(const common::WritePatience& patience) {
    char bytes[1 + TerminalSession::kMaxInputMode + TerminalSession::kMaxColourRestore + kLeaveModes.size()];
    std::size_t size = 0;
    if (gCut) bytes[size++] = kCancel;
    const std::size_t inputMode = std::size_t(gInputModeGiveBackSize);
    std::memcpy(bytes + size, gInputModeGiveBack, inputMode);
    size += inputMode;
    std::memcpy(bytes + size, gColourRestore, gColourRestoreSize);
    size += gColourRestoreSize;
    std::memcpy(bytes + size, kLeaveModes.data(), kLeaveModes.size());
    size += kLeaveModes.size();
    const std::size_t written = common::WriteWithin(gOut, std::string_view(bytes, size), patience).written;
    if (written > 0) gCut = written < size;
    ::tcsetattr(gFd, TCSANOW, &gSaved);
}

// What a fatal signal undoes of the session.
void GiveBackIfTaken() noexcept {
    if (!gActive) return;
    gActive = 0;
    GiveBack(kDying);
}
common::UndoStep gUndo = common::kNoUndo;

void Wake() {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(gWake[1], &byte, 1);
    errno = saved;
}

void OnNotedSignal(int signal) {
    if (signal == SIGINT) gInterrupts = gInterrupts + 1;
    if (signal == SIGHUP) gHangUp = 1;
    if (signal == SIGWINCH) gResized = 1;
    if (signal == SIGCONT) gResumed = 1;
    Wake();
}

// The ways the process stops, each given the terminal back first.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// What a handler holds off while it runs, besides its own signal.
enum class Hold { Nothing, Stops, Everything };

void Install(int signal, void (*handler)(int), Hold hold = Hold::Nothing) {
    struct sigaction action {};
    action.sa_handler = handler;
    if (hold == Hold::Everything)
        sigfillset(&action.sa_mask);
    else
        sigemptyset(&action.sa_mask);
    if (hold == Hold::Stops)
        for (int stop : kStopSignals) sigaddset(&action.sa_mask, stop);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

// Takes a signal over for the session, noting how it was handled before.
void Take(int signal, void (*handler)(int), Hold hold = Hold::Nothing) {
    ::sigaction(signal, nullptr, &gPrevious[signal]);
    Install(signal, handler, hold);
    gTaken.push_back(signal);
}

bool IgnoredOnTheWayIn(int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

// The terminal back and no half-written file left, and whatever else was
// registered undone; then the signal does what it would have done, so the
// shell sees the status it expects.
void OnFatalSignal(int signal) {
    common::RunFatalSignalUndo();
    Install(signal, SIG_DFL);
    ::raise(signal);
}

// Ctrl-Z, a stop from outside, or a terminal read or mode change from the
// background: the terminal is given back first and taken again (through
// SIGCONT) on return. The stop is the signal's own, so that the shell says
// which it was. Given back, the terminal is not touched again until it is
// taken: a process that the terminal's change of modes stopped in the
// background changes nothing of the shell's.
void OnStop(int signal) {
    const int saved = errno;
    if (gActive) {
        GiveBack(kLeaving);
        gActive = 0;
    }
    Install(signal, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(signal);
    // Running again: continued, or never stopped (an orphaned process group
    // ignores the stop). Either way the terminal is to be taken back.
    Install(signal, OnStop, Hold::Stops);
    gResumed = 1;
    Wake();
    errno = saved;
}

}  // namespace

TerminalSession::TerminalSession(std::string_view colourRestore) {
    if (colourRestore.size() > kMaxColourRestore) throw std::logic_error("colour restore too long");
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0 || !::isatty(fd_)) throw std::runtime_error("needs a terminal to run in");
    if (::tcgetattr(fd_, &gSaved) != 0) {
        ::close(fd_);
        throw std::runtime_error(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
    }
    // Writes go through a file description of their own, which never blocks.
    out_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (out_ < 0) {
        const int error = errno;
        ::close(fd_);
        throw std::runtime_error(std::string("cannot open the terminal for output: ") + std::strerror(error));
    }
    if (::pipe2(gWake, O_NONBLOCK | O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(fd_);
        ::close(out_);
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(error));
    }
    gFd = fd_;
    gOut = out_;
    gCut = 0;
    gColourRestoreSize = colourRestore.copy(gColourRestore, sizeof gColourRestore);
    gInputModeTakeSize = 0;
    gInputModeGiveBackSize = 0;
    for (int signal : kNotedSignals) Take(signal, OnNotedSignal);
    // One ignored on the way in (nohup, a background job) stays ignored.
    for (int signal : FatalSignals())
        if (!IgnoredOnTheWayIn(signal)) Take(signal, OnFatalSignal, Hold::Everything);
    Take(SIGTSTP, OnStop, Hold::Stops);
    for (int signal : {SIGTTIN, SIGTTOU})
        if (!IgnoredOnTheWayIn(signal)) Take(signal, OnStop, Hold::Stops);
    gUndo = common::UndoOnFatalSignal(GiveBackIfTaken);
    Reenter();
    gResumed = 0;
}

TerminalSession::~TerminalSession() { Restore(); }

// The modes first: from the background, that is what stops the process
// (SIGTTOU) before it takes anything.
// The keyboard's mode is a stack: it is pushed again only if it was popped.
// A stop nobody can catch (SIGSTOP) gave nothing back, and the modes and the
// screen are simply set anew.
void TerminalSession::Reenter() {
    const bool givenBack = !gActive;
    const termios raw = RawModeOf(gSaved);
    ::tcsetattr(fd_, TCSANOW, &raw);
    gActive = 1;
    owedEntry_ = std::string(kEnterModes);
    if (givenBack) owedEntry_.append(gInputModeTake, gInputModeTakeSize);
    Write({});
}

void TerminalSession::TakeInputMode(std::string_view take, std::string_view giveBack) {
    if (take.size() > kMaxInputMode || giveBack.size() > kMaxInputMode) throw std::logic_error("input mode too long");
    // Its undoing is in place before the mode is taken, for a signal between the two.
    gInputModeGiveBackSize = 0;
    giveBack.copy(gInputModeGiveBack, sizeof gInputModeGiveBack);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gInputModeGiveBackSize = std::sig_atomic_t(giveBack.size());
    gInputModeTakeSize = take.copy(gInputModeTake, sizeof gInputModeTake);
    owedEntry_.append(take);
    Write({});
}

void TerminalSession::Restore() {
    if (restored_) return;
    restored_ = true;
    gActive = 0;
    GiveBack(kLeaving);
    common::ForgetUndo(gUndo);
    gUndo = common::kNoUndo;
    for (int signal : gTaken) ::sigaction(signal, &gPrevious[signal], nullptr);
    gTaken.clear();
    if (epoll_ >= 0) ::close(epoll_);
    epoll_ = -1;
    ::close(gWake[0]);
    ::close(gWake[1]);
    gWake[0] = gWake[1] = -1;
    ::close(fd_);
    ::close(out_);
    gFd = fd_ = -1;
    gOut = out_ = -1;
}

TerminalSession::Size TerminalSession::QuerySize() const {
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return {80, 25};
    return {size.ws_col, size.ws_row};
}

bool TerminalSession::WatchedByEpoll() {
    if (epoll_ >= 0) return true;
    if (restored_ || fd_ < 0 || gWake[0] < 0) return false;
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event input{EPOLLIN, {.u32 = 0}}, wake{EPOLLIN, {.u32 = 1}};
    if (epoll_ >= 0 && (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd_, &input) != 0 ||
                        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, gWake[0], &wake) != 0)) {
        ::close(epoll_);
        epoll_ = -1;
    }
    return epoll_ >= 0;
}

TerminalSession::Wait TerminalSession::WaitForInput(std::chrono::nanoseconds timeout) {
    if (timeout.count() > 0 && !inputEnded_ && !stalled_ && WatchedByEpoll()) {
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(timeout);
        const timespec limit{whole.count(), long((timeout - whole).count())};
        epoll_event events[2];
        Wait wait;
        const int ready = ::epoll_pwait2(epoll_, events, 2, &limit, nullptr);
        wait.timedOut = ready == 0;
        for (int i = 0; i < ready; ++i) {
            if (events[i].data.u32 != 0) continue;
            wait.input = (events[i].events & EPOLLIN) != 0;
            wait.inputEnded = !wait.input && (events[i].events & (EPOLLHUP | EPOLLERR)) != 0;
        }
        inputEnded_ = inputEnded_ || wait.inputEnded;
        return wait;
    }
    // Once the terminal has hung up it is no longer watched, or every wait
    // would end at once; nor is its output, but while it is stalled.
    pollfd fds[3] = {{inputEnded_ ? -1 : fd_, POLLIN, 0},
                     {gWake[0], POLLIN, 0},
                     {stalled_ && !inputEnded_ ? out_ : -1, POLLOUT, 0}};
    if (timeout.count() < 0) timeout = {};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec limit{seconds.count(), long((timeout - seconds).count())};
    Wait wait;
    const int ready = ::ppoll(fds, 3, &limit, nullptr);
    wait.timedOut = ready == 0;
    if (ready <= 0) return wait;
    if (fds[2].revents & POLLOUT) OweRedrawOnceWritable();
    wait.input = (fds[0].revents & POLLIN) != 0;
    wait.inputEnded = !wait.input && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    inputEnded_ = inputEnded_ || wait.inputEnded;
    return wait;
}

std::string TerminalSession::Read() {
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) inputEnded_ = true;
        return count > 0 ? std::string(buffer, std::size_t(count)) : std::string();
    }
}

TerminalSession::Events TerminalSession::TakeEvents() {
    Events events;
    events.redraw = std::exchange(redrawOwed_, false);
    if (!gInterrupts && !gHangUp && !gResized && !gResumed) return events;
    char drain[64];
    while (::read(gWake[0], drain, sizeof drain) > 0) {
    }
    events.interrupts = gInterrupts;
    events.hangUp = gHangUp;
    events.resized = gResized;
    events.resumed = gResumed;
    gInterrupts = 0;
    gHangUp = 0;
    gResized = 0;
    gResumed = 0;
    return events;
}

void TerminalSession::OweRedrawOnceWritable() {
    stalled_ = false;
    redrawOwed_ = true;
}

bool TerminalSession::Write(std::string_view bytes) {
    if (out_ < 0) return false;
    // Nothing written since output was dropped would make sense on its own.
    if (stalled_ || redrawOwed_) {
        if (pollfd watch{out_, POLLOUT, 0}; stalled_ && ::poll(&watch, 1, 0) > 0) {
            if (!(watch.revents & POLLOUT)) return false;  // hung up
            OweRedrawOnceWritable();
        }
        return true;
    }
    const std::size_t cancel = gCut ? 1 : 0;
    std::string whole;
    if (cancel || !owedEntry_.empty()) {
        whole.assign(cancel, kCancel);
        whole += owedEntry_;
        whole += bytes;
        bytes = whole;
    }
    const common::BoundedWrite done = common::WriteWithin(out_, bytes, kWriting);
    if (done.failed) return false;
    if (done.written == bytes.size()) {
        gCut = 0;
        owedEntry_.clear();
        return true;
    }
    // Cut short. What taking the terminal sends is owed from the sequence it
    // was cut in; what follows it is dropped and drawn again.
    if (!owedEntry_.empty()) {
        const std::size_t sent = done.written - std::min(done.written, cancel);
        if (sent < owedEntry_.size()) {
            const std::size_t start = owedEntry_.rfind('\x1b', sent);
            owedEntry_.erase(0, start == std::string::npos ? 0 : start);
        } else {
            owedEntry_.clear();
        }
    }
    if (done.written > 0) gCut = 1;
    stalled_ = true;
    return true;
}

}  // namespace terminal
