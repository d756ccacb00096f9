/*
 * Answers status register reads one by one from the machine's clock, which each read first moves
 * on by its cost, and hands other ports and writes to the machine.
 */
#include "tests/pc/ReadByReadBus.h"

#include <utility>

std::uint8_t ReadByReadBus::StatusAt(pc::Ticks now) {
    const pc::Ticks inFrame = now % pc::kTicksPerFrame;
    const int line = int(inFrame / pc::kTicksPerLine);
    const pc::Ticks inLine = inFrame % pc::kTicksPerLine;
    const bool displayed = line < pc::kVisibleLines && inLine < pc::kVisibleCharactersPerLine * pc::kTicksPerCharacter;
    const bool retrace = line >= pc::kRetraceStartLine && line < pc::kRetraceEndLine;
    return std::uint8_t((displayed ? 0x00 : 0x01) | (retrace ? 0x08 : 0x00));
}

int ReadByReadBus::Read(std::uint16_t port) noexcept {
    if (port != pc::kStatusPort) return machine_.ReadBus(port);
    try {
        machine_.Advance(pc::kPortReadCost);
    } catch (...) {
        // The function is noexcept, so the exception is held for ThrowStop to raise.
        stop_ = std::current_exception();
        return pc::Machine::kStopped;
    }
    return StatusAt(machine_.Now());
}

bool ReadByReadBus::Write(std::uint16_t port, std::uint8_t value) noexcept { return machine_.WriteBus(port, value); }

int ReadByReadBus::Poll(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
    for (;;) {
        const int value = Read(port);
        // A negative value ends the poll unmasked, or a stop could loop forever.
        if (value < 0 || (value & mask) == want) return value;
    }
}

void ReadByReadBus::ThrowStop() {
    // The exchange empties stop_ first, so a held exception is thrown once.
    if (stop_) std::rethrow_exception(std::exchange(stop_, nullptr));
    machine_.ThrowStop();
}
