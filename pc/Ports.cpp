#include "pc/Ports.h"

#include <stdexcept>

#include "pc/Interrupts.h"
#include "pc/Machine.h"
#include "pc/StandInBus.h"

namespace pc {

namespace {

Machine* gRunningMachine = nullptr;
// The machine whose bus the ports reach: the running one, unless a stand-in
// answers them instead. The quick accesses decline without one.
Machine* gBusMachine = nullptr;
StandInBus* gStandIn = nullptr;

}  // namespace

Machine& CurrentMachine() {
    if (!gRunningMachine) throw std::logic_error("no machine is running");
    return *gRunningMachine;
}

MachineScope::MachineScope(Machine& machine) : previous_(gRunningMachine) {
    gRunningMachine = &machine;
    gBusMachine = gStandIn ? nullptr : &machine;
}

MachineScope::~MachineScope() {
    gRunningMachine = previous_;
    gBusMachine = gStandIn ? nullptr : previous_;
}

StandInBusScope::StandInBusScope(StandInBus& bus) : previous_(gStandIn) {
    gStandIn = &bus;
    gBusMachine = nullptr;
}

StandInBusScope::~StandInBusScope() {
    gStandIn = previous_;
    gBusMachine = gStandIn ? nullptr : gRunningMachine;
}

int ReadBusQuickly(std::uint16_t port) noexcept {
    return gBusMachine ? gBusMachine->ReadBusQuickly(port) : Machine::kStopped;
}

bool WriteBusQuickly(std::uint16_t port, std::uint8_t value) noexcept {
    return gBusMachine && gBusMachine->WriteBusQuickly(port, value);
}

int PollBusQuickly(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
    return gBusMachine ? gBusMachine->PollBusQuickly(port, mask, want) : Machine::kStopped;
}

int ReadBus(std::uint16_t port) noexcept {
    if (gBusMachine) return gBusMachine->ReadBus(port);
    return gStandIn ? gStandIn->Read(port) : Machine::kStopped;
}

int PollBus(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
    if (gBusMachine) return gBusMachine->PollBus(port, mask, want);
    return gStandIn ? gStandIn->Poll(port, mask, want) : Machine::kStopped;
}

bool WriteBus(std::uint16_t port, std::uint8_t value) noexcept {
    if (gBusMachine) return gBusMachine->WriteBus(port, value);
    return gStandIn && gStandIn->Write(port, value);
}

void ThrowWhatStoppedTheMachine() {
    if (!gBusMachine && gStandIn) gStandIn->ThrowStop();
    CurrentMachine().ThrowStop();
}

void DisableInterrupts() { CurrentMachine().DisableInterrupts(); }
void EnableInterrupts() { CurrentMachine().EnableInterrupts(); }

}  // namespace pc
