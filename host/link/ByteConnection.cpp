#include "host/link/ByteConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "host/common/FatalSignalUndo.h"
#include "host/common/WriteAll.h"

namespace bbs {

namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGHUP, SIGTERM, SIGINT};
// Signals that end the process: what the registry holds (the caller's modes,
// a file half written, a report still to be written) is undone first.
constexpr std::array<int, 13> kFatalSignals = {SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGSEGV,
                                               SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU, SIGSYS};
int gWake[2] = {-1, -1};
volatile std::sig_atomic_t gSignalled = 0;
struct sigaction gPrevious[3];
struct sigaction gPreviousFatal[kFatalSignals.size()];

void OnFatalSignal(int signal) {
    common::RunFatalSignalUndo();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void OnEndingSignal(int) {
    const int saved = errno;
    gSignalled = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(gWake[1], &byte, 1);
    errno = saved;
}

void MakeNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

bool GiveUpOnSignal() { return gSignalled != 0; }

}  // namespace

ByteConnection::ByteConnection(int in, int out) : in_(in), out_(out) {
    MakeNonBlocking(in_);
    MakeNonBlocking(out_);
    if (::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) ::sigaction(kEndingSignals[i], &action, &gPrevious[i]);
    struct sigaction fatal {};
    fatal.sa_handler = OnFatalSignal;
    sigfillset(&fatal.sa_mask);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        ::sigaction(kFatalSignals[i], nullptr, &gPreviousFatal[i]);
        if (gPreviousFatal[i].sa_handler != SIG_IGN) ::sigaction(kFatalSignals[i], &fatal, nullptr);
    }
}

ByteConnection::~ByteConnection() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) ::sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) ::sigaction(kFatalSignals[i], &gPreviousFatal[i], nullptr);
    for (int& fd : gWake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool ByteConnection::Signalled() const { return gSignalled != 0; }

bool ByteConnection::Wait(std::optional<common::WallTime> until) {
    if (Signalled() || inputEnded_) return true;
    int timeout = -1;
    if (until) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - common::WallClock::now());
        timeout = int(std::clamp<long long>(left.count(), 0, 24 * 3600 * 1000));
    }
    std::array<pollfd, 2> watch = {{{in_, POLLIN, 0}, {gWake[0], POLLIN, 0}}};
    const int ready = ::poll(watch.data(), gWake[0] >= 0 ? 2 : 1, timeout);
    return ready > 0 || (ready < 0 && errno == EINTR);
}

std::string ByteConnection::Read() {
    if (inputEnded_) return {};
    std::string bytes(4096, '\0');
    const ssize_t got = ::read(in_, bytes.data(), bytes.size());
    if (got > 0) {
        bytes.resize(std::size_t(got));
        return bytes;
    }
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) inputEnded_ = true;
    return {};
}

bool ByteConnection::Write(std::string_view bytes) {
    if (gone_) return false;
    if (bytes.empty()) return true;
    const common::BoundedWrite done = common::WriteWithin(out_, bytes, {.stall = kStall, .giveUp = GiveUpOnSignal});
    if (done.failed || (done.written < bytes.size() && !Signalled())) {
        stalled_ = !done.failed;
        gone_ = true;
    }
    return !gone_;
}

std::string ByteConnection::PeerName() const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(in_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
    }
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6.sin6_port));
    }
    return {};
}

}  // namespace bbs
