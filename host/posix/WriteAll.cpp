#include "host/posix/WriteAll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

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

namespace {

// A terminal or a pipe opened afresh (through /proc) is a file description of
// our own, which is non-blocking without changing the one the shell shares.
// -1 where there is none: a regular file, which never stalls, or no /proc.
// Async-signal-safe.
int OpenOwnDescription(int descriptor) noexcept {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || S_ISREG(status.st_mode)) return -1;
    char path[32] = "/proc/self/fd/";
    std::size_t end = std::strlen(path);
    char digits[12];
    std::size_t count = 0;
    for (unsigned value = unsigned(descriptor); count == 0 || value > 0; value /= 10) digits[count++] = char('0' + value % 10);
    while (count > 0) path[end++] = digits[--count];
    path[end] = '\0';
    return ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

bool WriteUnlessStalled(int descriptor, std::string_view bytes, std::chrono::nanoseconds stall) {
    if (bytes.empty()) return true;
    if (!::isatty(descriptor)) return WriteAll(descriptor, bytes);
    int own = OpenOwnDescription(descriptor);
    char name[256];
    if (own < 0 && ::ttyname_r(descriptor, name, sizeof name) == 0)
        own = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return WriteAll(descriptor, bytes);
    const BoundedWrite done = WriteWithin(own, bytes, {.stall = stall});
    ::close(own);
    return !done.failed && done.written == bytes.size();
}

void WriteBriefly(int descriptor, std::string_view bytes) noexcept {
    const int saved = errno;
    if (const int own = OpenOwnDescription(descriptor); own >= 0) {
        WriteWithin(own, bytes, kBriefly);
        ::close(own);
    } else {
        WriteAll(descriptor, bytes);
    }
    errno = saved;
}

}  // namespace posix
