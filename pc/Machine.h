#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "pc/Beam.h"
#include "pc/BiosKeys.h"
#include "pc/Disk.h"
#include "pc/Host.h"
#include "pc/Keyboard.h"
#include "pc/KeyboardLine.h"
#include "pc/StatusSpan.h"
#include "pc/TextScreen.h"
#include "pc/Vga.h"
#include "pc/VirtualTime.h"

namespace pc {

// How the machine meets a busy-wait on the status register (see
// LastPollReadBeforeAChange). Read by read, each read finds the status afresh
// from the time: only to show that both give the program the same.
enum class Polling { FastForward, ReadByRead };

// The emulated PC: a clock, and on its bus text memory, the cursor, the
// keyboard, the speaker, the VGA and the beam. Only virtual time drives it;
// the host sees it through frames and the speaker, serves its keyboard, and
// supplies the disk its file service writes to.

class Machine final : private KeyboardLine {
public:
    static constexpr std::size_t kKeyboardCapacity = Keyboard::kCapacity;

    Machine(Host& host, pc::Disk& disk, Polling polling = Polling::FastForward);

    // Clock. Between the reads of a poll taken on (see
    // LastPollReadBeforeAChange), the time the last read ended read by read.
    Ticks Now() const { return pollTakenFrom_ != kNoPoll ? pollTakenFrom_ : now_; }
    void Advance(Ticks duration) {
        EndPoll();
        const Ticks target = now_ + duration;
        if (target < nextEvent_)
            now_ = target;  // the common case of a busy-wait: nothing falls due
        else
            RunUntil(target);
    }
    void DelayMs(unsigned milliseconds) { Advance(Milliseconds(milliseconds)); }

    // Text memory and cursor.
    TextWindow& TextMemory() {
        EndPoll();
        return text_;
    }
    CursorState& Cursor() {
        EndPoll();
        return cursor_;
    }
    std::uint8_t VideoMode() const { return videoMode_; }
    void SetVideoMode(std::uint8_t mode);

    // Keyboard, as the BIOS sees it (see Keyboard). A key read that must wait
    // lets time pass. A second Ctrl-Break while the first still waits halts
    // the program (pc::ProgramHalt, status 255) as soon as the host's service
    // returns: from the next step of virtual time.
    bool KeyAvailable() const { return keyboard_.KeyAvailable(); }
    KeyValue TakeKey() {
        EndPoll();
        return keyboard_.TakeKey();
    }
    KeyValue WaitForKey();
    void DiscardKeys() {
        EndPoll();
        keyboard_.DiscardKeys();
    }
    bool TakeBreak() {
        EndPoll();
        return keyboard_.TakeBreak();
    }
    bool PushKey(KeyValue key) {
        EndPoll();
        return keyboard_.PushKey(key);
    }
    // The host said its input ended for good (see EndOfInputEvent).
    bool InputEnded() const { return keyboard_.InputEnded(); }

    // Speaker.
    void StartTone(int hz);
    void StopTone();
    void Bell() {
        EndPoll();
        host_.Bell();
    }

    // Ports and interrupts.
    std::uint8_t PortIn(std::uint16_t port) {
        const int value = ReadBus(port);
        if (value == kStopped) ThrowStop();
        return std::uint8_t(value);
    }
    void PortOut(std::uint16_t port, std::uint8_t value) {
        if (!WriteBus(port, value)) ThrowStop();
    }
    void DisableInterrupts() {
        EndPoll();
        keyboard_.DisableInterrupts();
    }
    void EnableInterrupts() {
        EndPoll();
        keyboard_.EnableInterrupts();
    }
    bool InterruptsEnabled() const { return keyboard_.InterruptsEnabled(); }

    // The bus under the ports never throws, so that a busy-wait costs its reads
    // and nothing more (in WebAssembly every call that may throw goes through
    // JavaScript). What stops the program during an access (a halt, the host
    // failing) is kept: the access answers kStopped or false, the machine
    // stands still, and ThrowStop throws it.
    static constexpr int kStopped = -1;
    int ReadBus(std::uint16_t port) noexcept {
        const int value = ReadBusQuickly(port);
        if (value != kEventDue) return value;
        if (!RunUntilOrStop(now_ + kPortReadCost)) return kStopped;
        return port == kStatusPort ? StatusNow() : vga_.Read(port);
    }
    bool WriteBus(std::uint16_t port, std::uint8_t value) noexcept;
    [[noreturn]] void ThrowStop();

    // Reads `port` until the bits under `mask` read `want`, read for read as
    // a loop of PortIn would, and answers the read that found them so
    // (kStopped when the machine stopped on the way). The reads of the status
    // register between two of its changes all find the same, so a wait on it
    // costs a step for each change of what it looks for, however many reads
    // lie between.
    [[gnu::noinline]] int PollBus(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept;

    // The access as far as the machine can make it on its own: when an event
    // falls due first, or a write commits a text colour, it does nothing and
    // answers kEventDue or false. These never call the host, which in
    // WebAssembly keeps them out of all that a sleep has to unwind.
    static constexpr int kEventDue = -2;
    [[gnu::always_inline]] int ReadBusQuickly(std::uint16_t port) noexcept {
        if (port == kStatusPort) {
            Ticks at = now_ + kPortReadCost;
            if (at < statusQuietUntil_) {
                if (now_ == pollEnd_) {
                    pollTakenFrom_ = at;
                    at = LastPollReadBeforeAChange(at);
                }
                now_ = pollEnd_ = at;
                return status_.value;
            }
            pollTakenFrom_ = kNoPoll;  // the poll went on: its last read stands
            if (at >= nextEvent_) return kEventDue;
            now_ = at;
            return StatusNow();
        }
        EndPoll();
        const Ticks at = now_ + kPortReadCost;
        if (at >= nextEvent_) return kEventDue;
        now_ = at;
        return vga_.Read(port);
    }
    // The common poll, as far as the machine makes it on its own: the bits
    // wanted show in this span of the status or the next, with no event
    // before. Otherwise it does nothing and answers kEventDue. Read by read no
    // status read is quiet (statusQuietUntil_), so none is quick.
    [[gnu::always_inline]] int PollBusQuickly(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
        if (port != kStatusPort || pollTakenFrom_ != kNoPoll) return kEventDue;
        const Ticks at = now_ + kPortReadCost;
        if (at >= statusQuietUntil_) return kEventDue;  // a change or an event comes first
        if ((status_.value & mask) == want) {
            now_ = pollEnd_ = at;
            return status_.value;
        }
        const Ticks start = status_.until;
        int index = status_.index + 1;
        Ticks frameStart = status_.frameStart;
        if (index == kStatusSpansPerFrame) {
            index = 0;
            frameStart += kTicksPerFrame;
        }
        const status_span::Shape& shape = status_span::kFrame[index];
        if ((shape.value & mask) != want) return kEventDue;
        const Ticks firstRead = FirstReadFrom(at, start);
        if (firstRead >= nextEvent_) return kEventDue;
        now_ = pollEnd_ = firstRead;
        status_.frameStart = frameStart;
        status_.index = index;
        status_.until = frameStart + shape.end;
        status_.value = shape.value;
        statusQuietUntil_ = std::min(status_.until, nextEvent_);
        return status_.value;
    }
    [[gnu::always_inline]] bool WriteBusQuickly(std::uint16_t port, std::uint8_t value) noexcept {
        EndPoll();
        const Ticks at = now_ + kPortWriteCost;
        if (at >= nextEvent_ || vga_.WriteCommitsATextColour(port)) return false;
        now_ = at;
        vga_.Write(port, value);
        return true;
    }

    const Vga& VgaState() const { return vga_; }

    // The host's disk, for the file service (OutputFile).
    pc::Disk& Disk() {
        EndPoll();
        return disk_;
    }

private:
    static constexpr Ticks kNoPoll = -1;

    // The host's keyboard line.
    void Deliver(const KeyEvent& event) override;
    bool ProgramWaitsForKey() const override;
    bool BreakPending() const override { return keyboard_.BreakPending(); }
    Ticks NextVisibleChange() const override { return beam_.NextVisibleChange(ProgramWaitsForKey()); }

    // A read of the status register that finds it as the read just before
    // did, with nothing in between, is taken for a poll: the program reads on
    // until the value changes. Nothing else can happen before the next change,
    // beam event or host service, so this read is taken on to the last one
    // the program would make before then, and the next lands when it would
    // have. A program that does anything else instead finds the clock where
    // this read left it, read by read (EndPoll). Only one that counts the
    // reads which find the status unchanged could tell.
    //
    // No span of the status lasts 2^32 ticks: the reads are counted in 32
    // bits, which WebAssembly divides a good deal faster.
    // Of reads one after the other from `at` on, the first at or after
    // `start`, which is less than a frame later.
    static Ticks FirstReadFrom(Ticks at, Ticks start) noexcept {
        const auto reads = (std::uint32_t(start - at) + std::uint32_t(kPortReadCost - 1)) / std::uint32_t(kPortReadCost);
        return at + Ticks(reads) * kPortReadCost;
    }
    Ticks LastPollReadBeforeAChange(Ticks at) const {
        const auto reads = std::uint32_t(statusQuietUntil_ - 1 - at) / std::uint32_t(kPortReadCost);
        return at + Ticks(reads) * kPortReadCost;
    }
    [[gnu::always_inline]] int StatusNow() noexcept {
        if (polling_ == Polling::ReadByRead) [[unlikely]]
            return StatusAfresh();
        if (now_ >= status_.until) {
            StepStatusSpan(status_);
            if (now_ >= status_.until) FindStatus();
            statusQuietUntil_ = std::min(status_.until, nextEvent_);
        }
        pollEnd_ = now_;
        return status_.value;
    }
    [[gnu::noinline]] void FindStatus() noexcept;
    int FoundInPoll() noexcept {
        statusQuietUntil_ = std::min(status_.until, nextEvent_);
        pollEnd_ = now_;
        return status_.value;
    }
    [[gnu::noinline]] int PollReadByRead(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept;
    [[gnu::noinline]] int StatusAfresh() const noexcept;
    // Anything the program does but read the status register ends a poll; a
    // read taken on to the poll's end goes back to where it ended read by read.
    // A read taken on (pollTakenFrom_) always ends a poll (pollEnd_).
    void EndPoll() noexcept {
        if (pollEnd_ == kNoPoll) return;
        if (pollTakenFrom_ != kNoPoll) now_ = pollTakenFrom_;
        pollTakenFrom_ = pollEnd_ = kNoPoll;
    }

    // Advance for the bus: false when the machine stopped on the way.
    bool AdvanceForBus(Ticks duration) noexcept {
        const Ticks target = now_ + duration;
        if (target < nextEvent_) {
            now_ = target;
            return true;
        }
        return RunUntilOrStop(target);
    }
    bool RunUntilOrStop(Ticks target) noexcept;
    bool RecordColourChangeOrStop(std::uint8_t dacEntry) noexcept;
    bool Stop() noexcept;

    void RunUntil(Ticks target);
    void HandleBeamEvent();
    void BeginRow() noexcept;
    void ServiceHost();
    void NoteNextEvent() noexcept;

    Host& host_;
    pc::Disk& disk_;
    const Polling polling_;
    Ticks now_ = 0;
    Ticks nextHostService_ = 0;  // everything scheduled at time 0 runs at the first Advance
    Ticks nextEvent_ = 0;        // the sooner of that and the beam's next event
    bool waitingForKey_ = false;
    std::exception_ptr stop_;

    TextWindow text_{};
    CursorState cursor_;
    std::uint8_t videoMode_ = 3;
    Vga vga_;
    // The status register only changes twice a scan line: it is kept until then.
    // Kept well away from the clock, which each read of it advances: on a cache
    // line of their own a busy-wait runs some 15% faster (bench/machine_speed).
    StatusSpan status_;
    Ticks statusQuietUntil_ = 0;  // the status holds and no event falls due before this
    Ticks pollEnd_ = kNoPoll;     // when the read of a poll that may go on ended
    Ticks pollTakenFrom_ = kNoPoll;  // and when it would have ended, read by read
    Keyboard keyboard_;
    Beam beam_;
};

// The one machine of a run; the console services and the ports reach it here.
Machine& CurrentMachine();

class MachineScope {
public:
    explicit MachineScope(Machine& machine);
    ~MachineScope();
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;

private:
    Machine* previous_;
};

}  // namespace pc
