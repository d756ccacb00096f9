#include "pc/Machine.h"

#include "pc/ProgramHalt.h"
#include "pc/TextCells.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pc {

Machine::Machine(Host& host, pc::Disk& disk)
    : host_(host), devices_(host, disk), beam_(host, devices_.text, devices_.cursor, vga_) {
    FillBlank(devices_.text.data(), kScreenColumns * kScreenRows, 0x07);
}

void Machine::RunUntil(Ticks target) {
    beam_.NoteProgramRan();
    // However the run ends, the program finds the beam's next row due when it is.
    struct BeforeTheProgramRuns {
        Machine& machine;
        ~BeforeTheProgramRuns() { machine.StopCoasting(); }
    } beforeTheProgramRuns{*this};
    while (nextEvent_ <= target) {
        now_ = nextEvent_;
        if (beam_.NextEvent() == now_) HandleBeamEvent();
        if (nextHostService_ == now_) ServiceHost();
    }
    now_ = target;
}

void Machine::StopCoasting() noexcept {
    if (beam_.StopCoasting(now_)) NoteNextEvent();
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
    if (devices_.keyboard.TakeInsistence()) HaltOnBreak();
}

// The schedule: the sooner of the devices' next events, the beam's and the
// host's service. The status register's reads are quiet until then.
void Machine::NoteNextEvent() noexcept {
    nextEvent_ = std::min(beam_.NextEvent(), nextHostService_);
    vga_.Status().NoteNextEvent(nextEvent_);
}

void Machine::SetVideoMode(std::uint8_t mode) {
    Devices& devices = Gate();
    devices.videoMode = mode;
    FillBlank(devices.text.data(), kScreenColumns * kScreenRows, 0x07);
    devices.cursor = CursorState{};
    vga_.LoadModeThreeDefaults();
}

KeyValue Machine::WaitForKey() {
    Keyboard& keyboard = Gate().keyboard;
    if (!keyboard.KeyAvailable() && !keyboard.BreakPending()) {
        waitingForKey_ = true;
        beam_.ShowCurrentState(now_);  // the service call comes right after, whatever the host asks
        ServiceHost();
        while (!keyboard.KeyAvailable() && !keyboard.BreakPending()) RunUntil(nextEvent_);
        waitingForKey_ = false;
    }
    return keyboard.KeyAvailable() ? keyboard.TakeKey() : 0;
}

void Machine::Deliver(const KeyEvent& event) {
    Keyboard& keyboard = devices_.keyboard;
    if (event.endsInput)
        keyboard.EndInput();
    else if (event.isBreak)
        keyboard.RequestBreak();
    else
        keyboard.PushKey(event.key);
}

bool Machine::ProgramWaitsForKey() const {
    const Keyboard& keyboard = devices_.keyboard;
    return waitingForKey_ && !keyboard.KeyAvailable() && !keyboard.BreakPending();
}

// A tone is heard at its moment on the host's clock, like a frame is seen.
void Machine::Sound(int hz) {
    Speaker& speaker = Gate().speaker;
    ServiceHost();
    speaker.Sound(hz, now_);
}

bool Machine::WriteBus(std::uint16_t port, std::uint8_t value) noexcept {
    if (WriteBusQuickly(port, value)) return true;
    if (!AdvanceForBus(kPortWriteCost)) return false;
    const int changedEntry = WritePort(port, value);
    return changedEntry < 0 || RecordColourChangeOrStop(std::uint8_t(changedEntry));
}

int Machine::PollBus(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
    if (!IsStatusPort(port)) [[unlikely]]
        return PollOtherPort(port, mask, want);
    Gate();
    for (;;) {
        const int found = vga_.Status().PollUntilEvent(now_, nextEvent_, mask, want);
        if (found != kEventDue) return found;
        // The read that meets an event runs it first.
        const int value = ReadBus(port);
        if (value < 0 || (value & mask) == want) return value;
    }
}

// No other port changes by itself between events: a poll of one is read by read.
int Machine::PollOtherPort(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
    for (;;) {
        const int value = ReadBus(port);
        if (value < 0 || (value & mask) == want) return value;
    }
}

// The rows the beam begins call no host and cannot fail: only what does goes
// through a handler, which in WebAssembly is a call through JavaScript.
bool Machine::RunUntilOrStop(Ticks target) noexcept {
    beam_.NoteProgramRan();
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
    StopCoasting();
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

}  // namespace pc
