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

#include "host/posix/FatalSignalUndo.h"
#include "host/posix/Process.h"
#include "host/posix/WriteAll.h"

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

// ---- State the undo step and the stop hook reach: one session per process ----

int gFd = -1, gOut = -1;
termios gSaved;
char gColourRestore[TerminalSession::kMaxColourRestore];
std::size_t gColourRestoreSize = 0;
char gInputModeTake[TerminalSession::kMaxInputMode], gInputModeGiveBack[TerminalSession::kMaxInputMode];
std::size_t gInputModeTakeSize = 0;
volatile std::sig_atomic_t gInputModeGiveBackSize = 0;
volatile std::sig_atomic_t gActive = 0;
volatile std::sig_atomic_t gCut = 0;      // the last write ended within what it wrote
volatile std::sig_atomic_t gStalled = 0;  // frame data the terminal did not read is queued

using namespace std::chrono_literals;

// Frames wait for a terminal that keeps reading, however slowly, but not for
// one that stopped, nor past a Ctrl-C or the input's end, which the program
// is to see at once.
bool BreakOrEndWaiting() { return posix::Process::BreakOrEndWaiting(); }
constexpr posix::WritePatience kWriting{.stall = TerminalSession::kStall, .giveUp = BreakOrEndWaiting};
constexpr posix::WritePatience kLeaving{.stall = TerminalSession::kStall};
// A fatal signal's handler gives the terminal back as best it can, and soon.
constexpr posix::WritePatience kDying = posix::kBriefly;

// Async-signal-safe. The modes are set at once: draining first would wait
// for a terminal that may never read again. Frame data still queued for a
// stalled terminal is dropped first, so that the reset is what a terminal
// that reads again finds. The keyboard's mode goes first, on the screen it
// was pushed on.
void GiveBack(const posix::WritePatience& patience) {
    if (gStalled) {
        ::tcflush(gOut, TCOFLUSH);
        gStalled = 0;
        gCut = 1;
    }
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
    const std::size_t written = posix::WriteWithin(gOut, std::string_view(bytes, size), patience).written;
    if (written > 0) gCut = written < size;
    ::tcsetattr(gFd, TCSANOW, &gSaved);
}

// The session's one undo step, for a fatal signal.
void GiveBackIfTaken() noexcept {
    if (!gActive) return;
    gActive = 0;
    GiveBack(kDying);
}
posix::UndoStep gUndo = posix::kNoUndo;

// A stop gives the terminal back; SIGCONT takes it again. Given back, the
// terminal is not touched again until it is taken: a process that the
// terminal's change of modes stopped in the background changes nothing of
// the shell's.
void GiveBackForAStop() noexcept {
    if (!gActive) return;
    GiveBack(kLeaving);
    gActive = 0;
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
    gFd = fd_;
    gOut = out_;
    gCut = 0;
    gColourRestoreSize = colourRestore.copy(gColourRestore, sizeof gColourRestore);
    gInputModeTakeSize = 0;
    gInputModeGiveBackSize = 0;
    gStalled = 0;
    gUndo = posix::UndoOnFatalSignal(GiveBackIfTaken);
    posix::Process::SetStopHook(GiveBackForAStop);
    Reenter();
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
    posix::Process::SetStopHook(nullptr);
    GiveBack(kLeaving);
    posix::ForgetUndo(gUndo);
    gUndo = posix::kNoUndo;
    if (epoll_ >= 0) ::close(epoll_);
    epoll_ = kNoEpoll;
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
    if (epoll_ == kNoEpoll || restored_ || fd_ < 0 || posix::Process::WakeDescriptor() < 0) return false;
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event input{EPOLLIN, {.u32 = 0}}, wake{EPOLLIN, {.u32 = 1}};
    if (epoll_ >= 0 && (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd_, &input) != 0 ||
                        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, posix::Process::WakeDescriptor(), &wake) != 0)) {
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
        if (ready < 0 && errno == ENOSYS) {
            // A kernel older than the call: poll as before.
            ::close(epoll_);
            epoll_ = kNoEpoll;
            return WaitForInput(timeout);
        }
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
                     {posix::Process::WakeDescriptor(), POLLIN, 0},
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

bool TerminalSession::TakeRedraw() { return std::exchange(redrawOwed_, false); }

void TerminalSession::OweRedrawOnceWritable() {
    stalled_ = false;
    gStalled = 0;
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
    const posix::BoundedWrite done = posix::WriteWithin(out_, bytes, kWriting);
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
    gStalled = 1;
    return true;
}

}  // namespace terminal
