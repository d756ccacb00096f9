#include "host/posix/WriteAll.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace posix {

namespace {

using Nanoseconds = std::int64_t;
constexpr Nanoseconds kNever = INT64_MAX;

Nanoseconds MonotonicNow() {  // clock_gettime is async-signal-safe
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return Nanoseconds(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

Nanoseconds After(Nanoseconds from, std::chrono::nanoseconds wait) {
    return wait.count() >= kNever - from ? kNever : from + wait.count();
}

// Milliseconds for poll, rounded up so that a wait never ends just short of its end.
int PollTimeout(Nanoseconds left) {
    return int(std::min<Nanoseconds>((left + 999'999) / 1'000'000, INT_MAX));
}

}  // namespace

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;  // a device that takes nothing would spin forever
            return false;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

BoundedWrite WriteWithin(int descriptor, std::string_view bytes, const WritePatience& patience) {
    BoundedWrite done;
    const Nanoseconds start = MonotonicNow();
    const Nanoseconds end = After(start, patience.total);
    Nanoseconds lastTaken = start;
    bool hungUp = false;
    while (done.written < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done.written, bytes.size() - done.written);
        if (written > 0) {
            done.written += std::size_t(written);
            lastTaken = MonotonicNow();
            continue;
        }
        if (written < 0 && errno == EINTR) {
            if (patience.giveUp && patience.giveUp()) break;
            continue;
        }
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || hungUp) {
            if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) errno = EIO;
            done.failed = true;
            break;
        }
        // Full: wait for room, as long as the patience lasts.
        const Nanoseconds now = MonotonicNow();
        const Nanoseconds deadline = std::min(After(lastTaken, patience.stall), end);
        if (now >= deadline) break;
        pollfd watch{descriptor, POLLOUT, 0};
        const int ready = ::poll(&watch, 1, PollTimeout(deadline - now));
        if (ready < 0 && errno == EINTR && patience.giveUp && patience.giveUp()) break;
        // A hang-up shows as readiness; the write after it says what became of the terminal.
        if (ready > 0 && !(watch.revents & POLLOUT)) hungUp = true;
    }
    return done;
}

bool WriteUnlessStalled(int descriptor, std::string_view bytes, std::chrono::nanoseconds stall) {
    if (bytes.empty()) return true;
    // The terminal opened afresh is a file description of our own, which can
    // be made non-blocking without changing the one the shell shares.
    char name[256];
    if (!::isatty(descriptor) || ::ttyname_r(descriptor, name, sizeof name) != 0)
        return WriteAll(descriptor, bytes);
    const int terminal = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (terminal < 0) return WriteAll(descriptor, bytes);
    const BoundedWrite done = WriteWithin(terminal, bytes, {.stall = stall});
    ::close(terminal);
    return !done.failed && done.written == bytes.size();
}

}  // namespace posix
