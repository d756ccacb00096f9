// A write with a bounded wait, into a pipe that a reader drains at its own
// pace, or never: it waits while the reader keeps taking, not once it stops.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/posix/WriteAll.h"
#include "tests/support/CaseTable.h"

namespace {

using namespace std::chrono_literals;

// Both ends are non-blocking: a full pipe then gives the writer EAGAIN instead of holding it past
// its patience, and a read from an empty pipe returns at once.
struct Pipe {
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        reader = ends[0];
        writer = ends[1];
    }
    ~Pipe() {
        // A test may close the reader early and set it to -1; closing the same number twice could
        // hit a descriptor opened since.
        if (reader >= 0) ::close(reader);
        ::close(writer);
    }
    int reader = -1, writer = -1;
};

// With `Never` the read end still stays open, so the writer meets a full pipe, not a broken one.
struct Reader {
    enum { Never, Slowly } how;
};

}  // namespace

TEST(WriteWithin, WaitsForAReaderThatKeepsTakingAndNoLonger) {
    const std::size_t kBytes = 1 << 20;  // many times what a pipe holds
    const struct {
        const char* name;
        Reader reader;
        posix::WritePatience patience;
        bool whole;
        // At 64 KiB every 20 ms, 1 MiB takes about 16 reads, some 320 ms. That is past both the
        // 150 ms stall and the 250 ms total, so the second row proves the stall starts afresh with
        // progress, and the third that the total cuts it regardless.
        std::chrono::milliseconds atLeast, atMost;
    } cases[] = {
        {"no reader: cut after the stall", {Reader::Never}, {.stall = 150ms}, false, 140ms, 1000ms},
        {"a slow reader: waited for, however long", {Reader::Slowly}, {.stall = 150ms}, true, 200ms, 20s},
        {"a slow reader, a limit in all", {Reader::Slowly}, {.stall = 150ms, .total = 250ms}, false, 240ms, 1000ms},
    };
    ForEachCase(cases, [&](const auto& c) {
        Pipe pipe;
        std::atomic<bool> ended = false;
        std::thread drain([&] {  // 64 KiB every 20 ms
            char buffer[65536];
            while (c.reader.how == Reader::Slowly && !ended) {
                std::this_thread::sleep_for(20ms);
                // An empty pipe makes this fail with EAGAIN, which is ignored; the loop just
                // sleeps and looks at `ended` again.
                [[maybe_unused]] const ssize_t got = ::read(pipe.reader, buffer, sizeof buffer);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        const posix::BoundedWrite done = posix::WriteWithin(pipe.writer, std::string(kBytes, 'x'), c.patience);
        const auto took = std::chrono::steady_clock::now() - start;
        // Set before the join, or a slow reader would loop for ever and the join never return.
        ended = true;
        drain.join();
        // Running out of patience is not a failure: `failed` stays false and `written` tells how
        // far it got.
        EXPECT_FALSE(done.failed);
        EXPECT_EQ(done.written == kBytes, c.whole) << done.written;
        // Even with no one reading, the pipe itself takes the first bytes.
        EXPECT_GT(done.written, 0u);
        EXPECT_GE(took, c.atLeast);
        EXPECT_LE(took, c.atMost);
    });
}

TEST(WriteWithin, AReaderGoneIsAFailure) {
    // By default SIGPIPE would kill the test program; ignored, it lets the write fail with EPIPE.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    Pipe pipe;
    ::close(pipe.reader);
    pipe.reader = -1;
    const posix::BoundedWrite done = posix::WriteWithin(pipe.writer, "bytes", {.stall = 1s});
    std::signal(SIGPIPE, previous);
    EXPECT_TRUE(done.failed);
    // `errno` still has to be the write's, so whatever runs between `WriteWithin` and this line
    // must leave it alone.
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(done.written, 0u);
}
