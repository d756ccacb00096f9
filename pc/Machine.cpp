#include "pc/Machine.h"

#include "pc/Interrupts.h"
#include "pc/Ports.h"
#include "pc/ProgramHalt.h"
#include "pc/TextCells.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pc {

namespace {

Machine* gRunningMachine = nullptr;

}  // namespace

Machine::Machine(Host& host, pc::Disk& disk, Polling polling)
    : host_(host),
      disk_(disk),
      polling_(polling),
      status_(StatusSpanAt(0)),
      keyboard_(host),
      beam_(host, text_, cursor_, vga_) {
    FillBlank(text_.data(), kScreenColumns * kScreenRows, 0x07);
}

void Machine::RunUntil(Ticks target) {
    while (nextEvent_ <= target) {
        now_ = nextEvent_;
        if (beam_.NextEvent() == now_) HandleBeamEvent();
        if (nextHostService_ == now_) ServiceHost();
    }
    now_ = target;
}

// A program blocked in a key read changes nothing: the rows taken when it
// blocked stand, and no frame while it waits differs but by its blink.
void Machine::HandleBeamEvent() {
    if (!beam_.AtPictureEnd()) return BeginRow();
    beam_.EndPicture(now_);
    // A host may sleep in Present until a frame that shows something new is
    // due on its clock, and want its service at once for keys that came meanwhile.
    const Ticks serviceWanted = beam_.PresentPicture();
    beam_.MoveOn(now_);
    NoteNextEvent();
    if (serviceWanted <= now_)
        ServiceHost();
    else if (serviceWanted < nextHostService_) {
        nextHostService_ = serviceWanted;
        NoteNextEvent();
    }
}

void Machine::BeginRow() noexcept {
    if (!waitingForKey_) beam_.BeginRow();
    beam_.MoveOn(now_);
    NoteNextEvent();
}

void Machine::ServiceHost() {
    const Ticks at = now_;
    const Ticks next = host_.Service(static_cast<KeyboardLine&>(*this), at);
    nextHostService_ = next > at ? next : at + kTicksPerMillisecond;
    NoteNextEvent();
    if (keyboard_.TakeInsistence()) HaltOnBreak();
}

// Read by read, no read is ever quiet: each one finds the status afresh.
void Machine::NoteNextEvent() noexcept {
    nextEvent_ = std::min(beam_.NextEvent(), nextHostService_);
    statusQuietUntil_ = polling_ == Polling::ReadByRead ? 0 : std::min(status_.until, nextEvent_);
}

void Machine::SetVideoMode(std::uint8_t mode) {
    EndPoll();
    videoMode_ = mode;
    FillBlank(text_.data(), kScreenColumns * kScreenRows, 0x07);
    cursor_ = CursorState{};
    vga_.LoadModeThreeDefaults();
}

KeyValue Machine::WaitForKey() {
    EndPoll();
    if (!keyboard_.KeyAvailable() && !keyboard_.BreakPending()) {
        waitingForKey_ = true;
        beam_.ShowCurrentState(now_);  // the service call comes right after, whatever the host asks
        ServiceHost();
        while (!keyboard_.KeyAvailable() && !keyboard_.BreakPending()) RunUntil(nextEvent_);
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
    EndPoll();
    ServiceHost();
    host_.SetTone(hz, now_);
}

void Machine::StopTone() {
    EndPoll();
    ServiceHost();
    host_.SetTone(0, now_);
}

// A long way on since the last read: found afresh, out of the way of the
// common step to the next span.
void Machine::FindStatus() noexcept { status_ = StatusSpanAt(now_); }

int Machine::StatusAfresh() const noexcept { return StatusSpanAt(now_).value; }

bool Machine::WriteBus(std::uint16_t port, std::uint8_t value) noexcept {
    if (WriteBusQuickly(port, value)) return true;
    if (!AdvanceForBus(kPortWriteCost)) return false;
    const int changedEntry = vga_.Write(port, value);
    return changedEntry < 0 || RecordColourChangeOrStop(std::uint8_t(changedEntry));
}

int Machine::PollBus(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
    if (port != kStatusPort || polling_ == Polling::ReadByRead) [[unlikely]]
        return PollReadByRead(port, mask, want);
    EndPoll();
    for (;;) {
        const Ticks at = now_ + kPortReadCost;
        if (at >= nextEvent_) [[unlikely]] {
            // The read that meets an event runs it first.
            const int value = ReadBus(port);
            if (value < 0 || (value & mask) == want) return value;
            continue;
        }
        now_ = at;
        if (now_ >= status_.until) {
            StepStatusSpan(status_);
            if (now_ >= status_.until) FindStatus();
        }
        if ((status_.value & mask) == want) return FoundInPoll();
        // The reads until a span with the bits wanted begins find none: on to
        // the first read in it, unless an event falls due first; then to the
        // last read before the event, whose next read runs it.
        // Field by field: a copy of the span whole would be stored in parts
        // and loaded at once, which the processor cannot forward.
        int index = status_.index;
        Ticks frameStart = status_.frameStart;
        for (Ticks start = status_.until; start < nextEvent_;) {
            if (++index == kStatusSpansPerFrame) {
                index = 0;
                frameStart += kTicksPerFrame;
            }
            const status_span::Shape& shape = status_span::kFrame[index];
            const Ticks until = frameStart + shape.end;
            if ((shape.value & mask) == want) {
                const Ticks firstRead = FirstReadFrom(now_, start);
                if (firstRead >= nextEvent_) break;
                now_ = firstRead;
                status_.frameStart = frameStart;
                status_.index = index;
                status_.until = until;
                status_.value = shape.value;
                return FoundInPoll();
            }
            start = until;
        }
        now_ += (nextEvent_ - 1 - now_) / kPortReadCost * kPortReadCost;
    }
}

int Machine::PollReadByRead(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
    for (;;) {
        const int value = ReadBus(port);
        if (value < 0 || (value & mask) == want) return value;
    }
}

// The rows the beam begins call no host and cannot fail: only what does goes
// through a handler, which in WebAssembly is a call through JavaScript.
bool Machine::RunUntilOrStop(Ticks target) noexcept {
    for (; nextEvent_ <= target; BeginRow()) {
        now_ = nextEvent_;
        if (nextHostService_ == now_ || beam_.AtPictureEnd()) {
            try {
                RunUntil(target);
                return true;
            } catch (...) {
                return Stop();
            }
        }
    }
    now_ = target;
    return true;
}

bool Machine::RecordColourChangeOrStop(std::uint8_t dacEntry) noexcept {
    if (!Vga::BacksATextColour(dacEntry)) return true;
    try {
        beam_.RecordColourChange(now_, dacEntry);
        return true;
    } catch (...) {
        return Stop();
    }
}

// Called in a handler: keeps what is being handled for ThrowStop.
bool Machine::Stop() noexcept {
    stop_ = std::current_exception();
    return false;
}

void Machine::ThrowStop() {
    const std::exception_ptr stop = std::exchange(stop_, nullptr);
    if (!stop) throw std::logic_error("the machine stopped for no reason it kept");
    std::rethrow_exception(stop);
}

Machine& CurrentMachine() {
    if (!gRunningMachine) throw std::logic_error("no machine is running");
    return *gRunningMachine;
}

MachineScope::MachineScope(Machine& machine) : previous_(gRunningMachine) {
    gRunningMachine = &machine;
}

MachineScope::~MachineScope() { gRunningMachine = previous_; }

int ReadBusQuickly(std::uint16_t port) noexcept {
    return gRunningMachine ? gRunningMachine->ReadBusQuickly(port) : Machine::kStopped;
}

bool WriteBusQuickly(std::uint16_t port, std::uint8_t value) noexcept {
    return gRunningMachine && gRunningMachine->WriteBusQuickly(port, value);
}

int ReadBus(std::uint16_t port) noexcept {
    return gRunningMachine ? gRunningMachine->ReadBus(port) : Machine::kStopped;
}

int PollBusQuickly(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
    return gRunningMachine ? gRunningMachine->PollBusQuickly(port, mask, want) : Machine::kStopped;
}

int PollBus(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
    return gRunningMachine ? gRunningMachine->PollBus(port, mask, want) : Machine::kStopped;
}

bool WriteBus(std::uint16_t port, std::uint8_t value) noexcept {
    return gRunningMachine && gRunningMachine->WriteBus(port, value);
}

void ThrowWhatStoppedTheMachine() { CurrentMachine().ThrowStop(); }
void DisableInterrupts() { CurrentMachine().DisableInterrupts(); }
void EnableInterrupts() { CurrentMachine().EnableInterrupts(); }

}  // namespace pc
