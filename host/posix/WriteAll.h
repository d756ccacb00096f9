#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace posix {

// Writes every byte, going on after short writes and interrupted calls. False
// on a failure, with errno saying why. Async-signal-safe.
bool WriteAll(int descriptor, std::string_view bytes);

// How long a write may wait for a descriptor that takes its bytes slowly, or
// not at all: a terminal on a stalled link, say.
struct WritePatience {
    // The longest wait for the descriptor to take one more byte: a link that
    // keeps moving, however slowly, is waited for.
    std::chrono::nanoseconds stall{};
    // The longest the whole write may take.
    std::chrono::nanoseconds total = std::chrono::nanoseconds::max();
    // Asked when a signal cuts a wait short: true gives the write up there.
    bool (*giveUp)() = nullptr;
};

struct BoundedWrite {
    std::size_t written = 0;
    bool failed = false;  // the descriptor refused them; errno says why
};

// For a fatal signal's handler, which holds every other signal: what the
// descriptor takes soon, whatever it does.
inline constexpr WritePatience kBriefly{.stall = std::chrono::milliseconds(200),
                                        .total = std::chrono::milliseconds(500)};

// Writes as much of `bytes` to a non-blocking descriptor as it takes within
// `patience`. Async-signal-safe.
BoundedWrite WriteWithin(int descriptor, std::string_view bytes, const WritePatience& patience);

// For the last words of a run: every byte as WriteAll writes them, except that
// a terminal which takes nothing for `stall` gets no more, so that a stalled
// link cannot keep the process from ending. False when not all were written.
bool WriteUnlessStalled(int descriptor, std::string_view bytes, std::chrono::nanoseconds stall);

// The same for a fatal signal's handler: to a terminal or a pipe, what it
// takes within about half a second, through a file description of its own.
// Async-signal-safe.
void WriteBriefly(int descriptor, std::string_view bytes) noexcept;

}  // namespace posix
