#pragma once

#include <cstdint>

#include "pc/Machine.h"

namespace pc {

// The I/O ports of the current machine, as IN and OUT reach them. Each access
// takes the time an ISA bus cycle took.
//
// The bus under them never throws (see Machine::ReadBus): a read answers -1
// and a write false when the machine stopped during the access, and the port
// throws what stopped it from here, out of the way of the access itself. An
// access that needs nothing but the machine is made right here, in the
// program's own loop, which a busy-wait makes thousands of times a frame.
int ReadBus(std::uint16_t port) noexcept;
bool WriteBus(std::uint16_t port, std::uint8_t value) noexcept;
[[noreturn]] void ThrowWhatStoppedTheMachine();

inline std::uint8_t PortIn(std::uint16_t port) {
    int value = gRunningMachine ? gRunningMachine->ReadBusQuickly(port) : Machine::kEventDue;
    if (value < 0) [[unlikely]] {
        value = ReadBus(port);
        if (value < 0) ThrowWhatStoppedTheMachine();
    }
    return std::uint8_t(value);
}

inline void PortOut(std::uint16_t port, std::uint8_t value) {
    if (gRunningMachine && gRunningMachine->WriteBusQuickly(port, value)) [[likely]]
        return;
    if (!WriteBus(port, value)) ThrowWhatStoppedTheMachine();
}

}  // namespace pc
