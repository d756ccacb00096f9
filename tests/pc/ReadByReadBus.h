#pragma once

#include <cstdint>
#include <exception>

#include "pc/Machine.h"
#include "pc/StandInBus.h"

// The bus read by read, to check the machine's fast-forward of a poll
// against: each read of the status register is an access of its own, one
// bus cycle long, and finds the status afresh from the beam's position. The
// other ports are the machine's own, which take nothing on.
class ReadByReadBus final : public pc::StandInBus {
public:
    explicit ReadByReadBus(pc::Machine& machine) : machine_(machine), scope_(*this) {}

    int Read(std::uint16_t port) noexcept override;
    bool Write(std::uint16_t port, std::uint8_t value) noexcept override;
    int Poll(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept override;
    [[noreturn]] void ThrowStop() override;

    // The status register at `now`, from the position of the beam alone.
    static std::uint8_t StatusAt(pc::Ticks now);

private:
    pc::Machine& machine_;
    pc::StandInBusScope scope_;
    std::exception_ptr stop_;
};
