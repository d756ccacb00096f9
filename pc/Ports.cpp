#include "pc/Ports.h"

#include <stdexcept>

#include "pc/Interrupts.h"
#include "pc/Machine.h"
#include "pc/StandInBus.h"

namespace pc {

Machine* ports::gQuickMachine = nullptr;

namespace {

Machine* gRunningMachine = nullptr;
StandInBus* gStandIn = nullptr;

}  // namespace

Machine& CurrentMachine() {
    if (!gRunningMachine) throw std::logic_error("no machine is running");
    return *gRunningMachine;
}

MachineScope::MachineScope(Machine& machine) : previous_(gRunningMachine) {
    gRunningMachine = &machine;
    ports::gQuickMachine = gStandIn ? nullptr : &machine;
}

MachineScope::~MachineScope() {
    gRunningMachine = previous_;
    ports::gQuickMachine = gStandIn ? nullptr : previous_;
}

StandInBusScope::StandInBusScope(StandInBus& bus) : previous_(gStandIn) {
    gStandIn = &bus;
    ports::gQuickMachine = nullptr;
}

StandInBusScope::~StandInBusScope() {
    gStandIn = previous_;
    ports::gQuickMachine = gStandIn ? nullptr : gRunningMachine;
}

int ReadBus(std::uint16_t port) noexcept {
    if (ports::gQuickMachine) return ports::gQuickMachine->ReadBus(port);
    return gStandIn ? gStandIn->Read(port) : Machine::kStopped;
}

int PollBus(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
    if (ports::gQuickMachine) return ports::gQuickMachine->PollBus(port, mask, want);
    return gStandIn ? gStandIn->Poll(port, mask, want) : Machine::kStopped;
}

bool WriteBus(std::uint16_t port, std::uint8_t value) noexcept {
    if (ports::gQuickMachine) return ports::gQuickMachine->WriteBus(port, value);
    return gStandIn && gStandIn->Write(port, value);
}

void ThrowWhatStoppedTheMachine() {
    if (!ports::gQuickMachine && gStandIn) gStandIn->ThrowStop();
    CurrentMachine().ThrowStop();
}

void DisableInterrupts() { CurrentMachine().DisableInterrupts(); }
void EnableInterrupts() { CurrentMachine().EnableInterrupts(); }

}  // namespace pc
