#pragma once

#include <cstdint>

#include "pc/StatusRegister.h"

namespace pc {

// Which device answers each I/O port, fixed as a PC's address decoding is, so
// that an access inlines its device's handler. Only the VGA is on the bus; a
// port nobody answers floats high.
enum class PortDevice : std::uint8_t { None, Vga, VgaStatus };

// The port a busy-wait reads and nothing else. The quick accesses ask this
// alone before the map: the compiler then lays the status read out straight,
// which makes a busy-wait some 5% faster (bench/machine_speed).
constexpr bool IsStatusPort(std::uint16_t port) { return port == kStatusPort; }

constexpr PortDevice DeviceAt(std::uint16_t port) {
    if (IsStatusPort(port)) return PortDevice::VgaStatus;
    if (port >= 0x3C0 && port <= 0x3DF) return PortDevice::Vga;
    return PortDevice::None;
}

inline constexpr std::uint8_t kOpenBus = 0xFF;

}  // namespace pc
