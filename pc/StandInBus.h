#pragma once

#include <cstdint>

namespace pc {

// A bus that answers the program's port accesses in place of the current
// machine's own, while a StandInBusScope holds it: what the machine's bus is
// checked against. Meanwhile the machine's quick accesses all decline, so
// that every access reaches the stand-in; the console services still reach
// the machine. Its accesses answer as the bus's do (see Machine::ReadBus).
class StandInBus {
public:
    virtual int Read(std::uint16_t port) noexcept = 0;
    virtual bool Write(std::uint16_t port, std::uint8_t value) noexcept = 0;
    virtual int Poll(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept = 0;
    // What stopped the program during an access that answered so.
    [[noreturn]] virtual void ThrowStop() = 0;

protected:
    ~StandInBus() = default;
};

class StandInBusScope {
public:
    explicit StandInBusScope(StandInBus& bus);
    ~StandInBusScope();
    StandInBusScope(const StandInBusScope&) = delete;
    StandInBusScope& operator=(const StandInBusScope&) = delete;

private:
    StandInBus* previous_;
};

}  // namespace pc
