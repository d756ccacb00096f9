/*
 * Moves bytes to and from a caller without letting a slow or vanished one hold the process up for
 * good. Wait tells when to look, Read takes input and Write sends output. The two directions end
 * separately: Read sets inputEnded_, after which Wait returns at once, and Write sets gone_, after
 * which writes fail at once. Neither flag is cleared again.
 */
#include "host/link/ByteConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "host/posix/Process.h"
#include "host/posix/WriteAll.h"

namespace bbs {

namespace {

void MakeNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

ByteConnection::ByteConnection(int in, int out) : in_(in), out_(out) {
    MakeNonBlocking(in_);
    MakeNonBlocking(out_);
}

ByteConnection::~ByteConnection() = default;

bool ByteConnection::Wait(std::optional<loop::WallTime> until) {
    if (inputEnded_ || posix::Process::BreakOrEndWaiting()) return true;
    int timeout = -1;
    if (until) {
        // Rounded up: with 0.3 ms left, a timeout of 0 would return too early and make the
        // caller's loop spin, so poll gets 1. A time already past gives 0, and a wait of over a
        // day is cut to a day.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - loop::WallClock::now());
        timeout = int(std::clamp<long long>(left.count(), 0, 24 * 3600 * 1000));
    }
    const int wake = posix::Process::WakeDescriptor();
    std::array<pollfd, 2> watch = {{{in_, POLLIN, 0}, {wake, POLLIN, 0}}};
    const int ready = ::poll(watch.data(), wake >= 0 ? 2 : 1, timeout);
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
    // An interrupted read, or one with nothing there yet, leaves the input open; end of file and
    // other errors end it.
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) inputEnded_ = true;
    return {};
}

bool ByteConnection::Write(std::string_view bytes) {
    if (gone_) return false;
    if (bytes.empty()) return true;
    const posix::BoundedWrite done =
        posix::WriteWithin(out_, bytes, {.stall = kStall, .giveUp = posix::Process::BreakOrEndWaiting});
    // A short write while a break or end is waiting does not count against the caller, and Write
    // still answers true. Otherwise a short write without an error means the caller stalled.
    if (done.failed || (done.written < bytes.size() && !posix::Process::BreakOrEndWaiting())) {
        stalled_ = !done.failed;
        gone_ = true;
    }
    return !gone_;
}

std::string ByteConnection::PeerName() const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // Descriptors that are not sockets fail here and give an empty name.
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
