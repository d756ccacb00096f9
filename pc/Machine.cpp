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

constexpr int kRowStartEvents = kScreenRows;  // events 0..24 begin the text rows
constexpr int kPictureEndEvent = kScreenRows;  // event 25: the beam reaches line 400

Ticks BeamEventOffset(int index) {
    const int line = index < kRowStartEvents ? index * kLinesPerTextRow : kVisibleLines;
    return Ticks(line) * kTicksPerLine;
}

}  // namespace

Machine::Machine(Host& host) : host_(host) {
    FillBlank(text_.data(), kScreenColumns * kScreenRows, 0x07);
    // Everything scheduled at time 0 runs at the first Advance, Advance(0) included.
    nextBeamEvent_ = 0;
    nextHostService_ = 0;
}

void Machine::RunUntil(Ticks target) {
    for (;;) {
        const Ticks next = std::min(nextBeamEvent_, nextHostService_);
        if (next > target) break;
        now_ = next;
        if (nextBeamEvent_ == next) HandleBeamEvent();
        if (nextHostService_ == next) ServiceHost();
    }
    now_ = target;
    NoteQuietUntil();
}

void Machine::HandleBeamEvent() {
    // A program blocked in a key read changes nothing: the rows taken when it
    // blocked stand, and no frame while it waits differs but by its blink.
    if (beamEventIndex_ < kRowStartEvents) {
        if (!waitingForKey_) BeginRow(beamEventIndex_);
    } else {
        EndPicture();
    }
    const Ticks frameStart = now_ - BeamEventOffset(beamEventIndex_);
    if (beamEventIndex_ == kPictureEndEvent) {
        beamEventIndex_ = 0;
        nextBeamEvent_ = frameStart + kTicksPerFrame;
    } else {
        ++beamEventIndex_;
        nextBeamEvent_ = frameStart + BeamEventOffset(beamEventIndex_);
    }
}

// Each row shows the text and the colours that the beam finds as it starts the
// row; the CRTC finds the cursor there too, if it stands on that row.
void Machine::BeginRow(int row) {
    if (row == 0) {
        cursorMet_ = false;
        frame_.colourChanges.clear();
    }
    frame_.rowColours[row] = vga_.TextColours();
    const auto rowBytes = text_.begin() + row * kScreenColumns * 2;
    std::copy(rowBytes, rowBytes + kScreenColumns * 2, frame_.text.begin() + row * kScreenColumns * 2);
    if (cursor_.row == row) {
        frame_.cursorColumn = cursor_.column;
        frame_.cursorRow = cursor_.row;
        frame_.cursorShape = cursor_.shape;
        frame_.cursorVisible = cursor_.Visible();
        cursorMet_ = true;
    }
}

void Machine::EndPicture() {
    frame_.number = frameNumber_++;
    frame_.time = now_;
    if (!cursorMet_) frame_.cursorVisible = false;  // it moved up past the beam: this frame has none
    // A frame that shows something new is presented at its own moment on the
    // host's clock; the host may sleep until then.
    if (!waitingForKey_ && LooksDifferent(frame_, presented_)) ServiceHost();
    Hand(frame_);
}

// Nothing can be mid-animation in a key read, so the picture is the one the
// next beam pass would draw: it is shown now, and the beam goes on from it.
void Machine::ShowCurrentState() {
    const std::array<Rgb, 16> colours = vga_.TextColours();
    for (auto& row : frame_.rowColours) row = colours;
    frame_.colourChanges.clear();
    std::copy(text_.begin(), text_.begin() + kTextMemoryBytes, frame_.text.begin());
    frame_.cursorColumn = cursor_.column;
    frame_.cursorRow = cursor_.row;
    frame_.cursorShape = cursor_.shape;
    frame_.cursorVisible = cursor_.Visible();
    cursorMet_ = true;
    Frame now = frame_;
    now.number = frameNumber_;
    now.time = now_;
    if (LooksDifferent(now, presented_)) Hand(now);
}

void Machine::Hand(const Frame& frame) {
    host_.Present(frame);
    presented_ = frame;
}

Ticks Machine::NextVisibleChange() const {
    if (!ProgramWaitsForKey()) return PresentationTime(frameNumber_);
    if (!ShowsBlinkingText(presented_)) return kNever;
    return PresentationTime((presented_.number / kBlinkFrames + 1) * kBlinkFrames);
}

void Machine::ServiceHost() {
    const Ticks at = now_;
    const Ticks next = host_.Service(static_cast<KeyboardLine&>(*this), at);
    nextHostService_ = next > at ? next : at + kTicksPerMillisecond;
    NoteQuietUntil();
    if (breakAgain_) {
        breakAgain_ = false;
        HaltOnBreak();
    }
}

void Machine::SetVideoMode(std::uint8_t mode) {
    videoMode_ = mode;
    FillBlank(text_.data(), kScreenColumns * kScreenRows, 0x07);
    cursor_ = CursorState{};
    vga_.LoadModeThreeDefaults();
}

KeyValue Machine::TakeKey() {
    if (keys_.empty()) throw std::logic_error("TakeKey with an empty keyboard buffer");
    const KeyValue key = keys_.front();
    keys_.pop_front();
    if (keys_.empty()) overflowRung_ = false;
    return key;
}

void Machine::DiscardKeys() {
    keys_.clear();
    overflowRung_ = false;
}

KeyValue Machine::WaitForKey() {
    if (keys_.empty() && !breakPending_) {
        waitingForKey_ = true;
        ShowCurrentState();
        ServiceHost();
        while (keys_.empty() && !breakPending_) RunUntil(std::min(nextBeamEvent_, nextHostService_));
        waitingForKey_ = false;
    }
    return keys_.empty() ? 0 : TakeKey();
}

bool Machine::TakeBreak() {
    const bool pending = breakPending_;
    breakPending_ = false;
    return pending;
}

bool Machine::PushKey(KeyValue key) {
    if (!interruptsEnabled_) {
        keysHeldByInterruptMask_.push_back(key);
        return true;
    }
    if (keys_.size() >= kKeyboardCapacity) {
        // A paste or a held key into a full buffer: one bell says keys are
        // being lost, one per key would be a din.
        if (!overflowRung_) Bell();
        overflowRung_ = true;
        return false;
    }
    keys_.push_back(key);
    return true;
}

void Machine::Deliver(const KeyEvent& event) {
    if (event.isBreak)
        RequestBreak();
    else
        PushKey(event.key);
}

bool Machine::ProgramWaitsForKey() const { return waitingForKey_ && keys_.empty() && !breakPending_; }

void Machine::RequestBreak() {
    // The program sees a break only when it next reads a key or writes; one
    // more while the first still waits is the user insisting.
    if (breakPending_ || breakHeldByInterruptMask_) breakAgain_ = true;
    if (!interruptsEnabled_)
        breakHeldByInterruptMask_ = true;
    else
        breakPending_ = true;
}

void Machine::EnableInterrupts() {
    interruptsEnabled_ = true;
    std::vector<KeyValue> held;
    held.swap(keysHeldByInterruptMask_);
    for (KeyValue key : held) PushKey(key);
    if (breakHeldByInterruptMask_) {
        breakHeldByInterruptMask_ = false;
        breakPending_ = true;
    }
}

// A tone is heard at its moment on the host's clock, like a frame is seen.
void Machine::StartTone(int hz) {
    toneHz_ = hz;
    ServiceHost();
    host_.SetTone(hz, now_);
}

void Machine::StopTone() {
    toneHz_ = 0;
    ServiceHost();
    host_.SetTone(0, now_);
}

void Machine::Bell() { host_.Bell(); }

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
    statusQuietUntil_ = std::min({statusValidUntil_, nextBeamEvent_, nextHostService_});
}

void Machine::PortOut(std::uint16_t port, std::uint8_t value) {
    Advance(kPortWriteCost);
    const int changedEntry = vga_.Write(port, value);
    if (changedEntry >= 0) RecordColourChange(std::uint8_t(changedEntry));
}

// Each scan line takes its colours from the DAC as the beam begins it, the way
// each row does, so a change shows from the line after the one the beam is on,
// wherever on that line the beam is. Changes after the last visible line begins
// are for the next frame, whose first row finds them in the DAC.
void Machine::RecordColourChange(std::uint8_t dacEntry) {
    const int line = int(now_ % kTicksPerFrame / kTicksPerLine) + 1;
    if (line >= kVisibleLines) return;
    const Rgb rgb = ToRgb(vga_.Dac()[dacEntry]);
    for (int colour = 0; colour < 16; ++colour)
        if (Vga::DacIndexOfTextColour(colour) == dacEntry)
            frame_.colourChanges.push_back({line, std::uint8_t(colour), rgb});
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
