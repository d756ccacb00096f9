#include "pc/Machine.h"

#include "pc/Interrupts.h"
#include "pc/Ports.h"
#include "pc/ProgramHalt.h"
#include "pc/TextCells.h"

#include <algorithm>
#include <stdexcept>

namespace pc {

namespace {

Machine* gCurrentMachine = nullptr;

}  // namespace

Machine::Machine(Host& host, pc::Disk& disk)
    : host_(host), disk_(disk), keyboard_(host), beam_(host, text_, cursor_, vga_) {
    FillBlank(text_.data(), kScreenColumns * kScreenRows, 0x07);
}

void Machine::RunUntil(Ticks target) {
    for (;;) {
        const Ticks next = std::min(beam_.NextEvent(), nextHostService_);
        if (next > target) break;
        now_ = next;
        if (beam_.NextEvent() == next) HandleBeamEvent();
        if (nextHostService_ == next) ServiceHost();
    }
    now_ = target;
    NoteQuietUntil();
}

// A program blocked in a key read changes nothing: the rows taken when it
// blocked stand, and no frame while it waits differs but by its blink.
void Machine::HandleBeamEvent() {
    if (!beam_.AtPictureEnd()) {
        if (!waitingForKey_) beam_.BeginRow();
    } else {
        beam_.EndPicture(now_);
        // A frame that shows something new is presented at its own moment on
        // the host's clock; the host may sleep until then.
        if (!waitingForKey_ && beam_.PictureIsNew()) ServiceHost();
        beam_.PresentPicture();
    }
    beam_.MoveOn(now_);
}

void Machine::ServiceHost() {
    const Ticks at = now_;
    const Ticks next = host_.Service(static_cast<KeyboardLine&>(*this), at);
    nextHostService_ = next > at ? next : at + kTicksPerMillisecond;
    NoteQuietUntil();
    if (keyboard_.TakeInsistence()) HaltOnBreak();
}

void Machine::SetVideoMode(std::uint8_t mode) {
    videoMode_ = mode;
    FillBlank(text_.data(), kScreenColumns * kScreenRows, 0x07);
    cursor_ = CursorState{};
    vga_.LoadModeThreeDefaults();
}

KeyValue Machine::WaitForKey() {
    if (!keyboard_.KeyAvailable() && !keyboard_.BreakPending()) {
        waitingForKey_ = true;
        beam_.ShowCurrentState(now_);
        ServiceHost();
        while (!keyboard_.KeyAvailable() && !keyboard_.BreakPending())
            RunUntil(std::min(beam_.NextEvent(), nextHostService_));
        waitingForKey_ = false;
    }
    return keyboard_.KeyAvailable() ? keyboard_.TakeKey() : 0;
}

void Machine::Deliver(const KeyEvent& event) {
    if (event.endsInput)
        keyboard_.EndInput();
    else if (event.isBreak)
        keyboard_.RequestBreak();
    else
        keyboard_.PushKey(event.key);
}

bool Machine::ProgramWaitsForKey() const {
    return waitingForKey_ && !keyboard_.KeyAvailable() && !keyboard_.BreakPending();
}

// A tone is heard at its moment on the host's clock, like a frame is seen.
void Machine::StartTone(int hz) {
    ServiceHost();
    host_.SetTone(hz, now_);
}

void Machine::StopTone() {
    ServiceHost();
    host_.SetTone(0, now_);
}

std::uint8_t Machine::PortInAnyway(std::uint16_t port) {
    Advance(kPortReadCost);
    if (port == 0x3DA) return InputStatus();
    return vga_.Read(port);
}

std::uint8_t Machine::InputStatus() {
    if (now_ < statusValidUntil_) return status_;
    status_ = Vga::StatusAt(now_);
    statusValidUntil_ = Vga::NextStatusChange(now_);
    NoteQuietUntil();
    return status_;
}

void Machine::NoteQuietUntil() {
    statusQuietUntil_ = std::min({statusValidUntil_, beam_.NextEvent(), nextHostService_});
}

void Machine::PortOut(std::uint16_t port, std::uint8_t value) {
    Advance(kPortWriteCost);
    const int changedEntry = vga_.Write(port, value);
    if (changedEntry >= 0) beam_.RecordColourChange(now_, std::uint8_t(changedEntry));
}

Machine& CurrentMachine() {
    if (!gCurrentMachine) throw std::logic_error("no machine is running");
    return *gCurrentMachine;
}

MachineScope::MachineScope(Machine& machine) : previous_(gCurrentMachine) {
    gCurrentMachine = &machine;
}

MachineScope::~MachineScope() { gCurrentMachine = previous_; }

std::uint8_t PortIn(std::uint16_t port) { return CurrentMachine().PortIn(port); }
void PortOut(std::uint16_t port, std::uint8_t value) { CurrentMachine().PortOut(port, value); }
void DisableInterrupts() { CurrentMachine().DisableInterrupts(); }
void EnableInterrupts() { CurrentMachine().EnableInterrupts(); }

}  // namespace pc
