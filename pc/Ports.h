#pragma once

#include <cstdint>

#include "pc/Machine.h"

namespace pc {

// The I/O ports of the current machine, as IN and OUT reach them. Each access
// takes the time an ISA bus cycle took.
std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);

// The bus under them, which never throws (see Machine::ReadBus): a read
// answers -1 and a write false when the machine stopped during the access,
// and the port throws what stopped it from here, out of the way of the
// access itself. The quick forms do what needs nothing but the machine, or
// nothing at all; in WebAssembly they are what a busy-wait runs, and no sleep
// ever has to unwind them.
//
// The quick forms are inline, so that an access to a port the caller names
// outright is its device's handler alone: a fade makes some 2,000 a step.
int ReadBusQuickly(std::uint16_t port) noexcept;
bool WriteBusQuickly(std::uint16_t port, std::uint8_t value) noexcept;
int ReadBus(std::uint16_t port) noexcept;
int PollBusQuickly(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept;
int PollBus(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept;
bool WriteBus(std::uint16_t port, std::uint8_t value) noexcept;
[[noreturn]] void ThrowWhatStoppedTheMachine();

namespace ports {
// The machine whose bus the ports reach: the running one, unless a stand-in
// answers them instead (Ports.cpp keeps it). The quick accesses decline without one.
extern Machine* gQuickMachine;
}  // namespace ports

[[gnu::always_inline]] inline int ReadBusQuickly(std::uint16_t port) noexcept {
    return ports::gQuickMachine ? ports::gQuickMachine->ReadBusQuickly(port) : Machine::kStopped;
}

[[gnu::always_inline]] inline bool WriteBusQuickly(std::uint16_t port, std::uint8_t value) noexcept {
    return ports::gQuickMachine && ports::gQuickMachine->WriteBusQuickly(port, value);
}

inline int PollBusQuickly(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
    return ports::gQuickMachine ? ports::gQuickMachine->PollBusQuickly(port, mask, want) : Machine::kStopped;
}

[[gnu::always_inline]] inline std::uint8_t PortIn(std::uint16_t port) {
    int value = ReadBusQuickly(port);
    if (value < 0) [[unlikely]] {
        value = ReadBus(port);
        if (value < 0) ThrowWhatStoppedTheMachine();
    }
    return std::uint8_t(value);
}

// A busy-wait: IN from `port` until the bits under `mask` read `want`, as
// the loop of reads would, at the same moments; answers the last read. The
// machine makes it one step for each change of what the port reads.
inline std::uint8_t PollPort(std::uint16_t port, std::uint8_t mask, std::uint8_t want) {
    int value = PollBusQuickly(port, mask, want);
    if (value < 0) [[unlikely]] {
        value = PollBus(port, mask, want);
        if (value < 0) ThrowWhatStoppedTheMachine();
    }
    return std::uint8_t(value);
}

// Pulses of the bits under `mask`, `times` of them (one at least): IN from
// `port` until they read clear, then until they read set, as that many pairs
// of PollPort would, at the same moments; answers the last read. A count of
// the scan lines drawn is one, the blank after each line its pulse.
inline std::uint8_t PollPortPulses(std::uint16_t port, std::uint8_t mask, int times) {
    int left = 2 * times;  // polls, the next wanting the bits clear while `left` is even
    int value = kOpenBus;
    while (left > 0) {
        if (ports::gQuickMachine) {
            value = ports::gQuickMachine->PollSeriesQuickly(port, mask, left);
            if (left == 0) break;
        }
        value = PollBus(port, mask, (left & 1) ? mask : 0);
        if (value < 0) [[unlikely]]
            ThrowWhatStoppedTheMachine();
        --left;
    }
    return std::uint8_t(value);
}

[[gnu::always_inline]] inline void PortOut(std::uint16_t port, std::uint8_t value) {
    if (WriteBusQuickly(port, value)) [[likely]]
        return;
    if (!WriteBus(port, value)) ThrowWhatStoppedTheMachine();
}

}  // namespace pc
