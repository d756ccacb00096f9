#pragma once

#include <cstdint>

namespace pc {

// The I/O ports of the current machine, as IN and OUT reach them. Each access
// takes the time an ISA bus cycle took.
std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);

}  // namespace pc
