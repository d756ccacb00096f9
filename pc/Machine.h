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
#include "pc/PortMap.h"
#include "pc/Speaker.h"
#include "pc/StatusRegister.h"
#include "pc/TextScreen.h"
#include "pc/Vga.h"
#include "pc/VirtualTime.h"

namespace pc {

// The emulated PC, as a PC emulator builds one: a clock that schedules its
// devices' next events (the beam's rows and picture ends, the host's service),
// and a bus with a port map fixed at compile time. On the bus: text memory,
// the cursor, the keyboard, the speaker, the VGA and the beam. Only virtual
// time drives it; the host sees it through frames and the speaker, serves its
// keyboard, and supplies the disk its file service writes to.
//
// Every access of the program passes one gate (Gate), but a read of the
// status register, which may go on with a poll (see StatusRegister).

class Machine final : private KeyboardLine {
public:
    static constexpr std::size_t kKeyboardCapacity = Keyboard::kCapacity;

    Machine(Host& host, pc::Disk& disk);

    // Clock. Between the reads of a poll taken on, the time the last read
    // ended read by read.
    Ticks Now() const { return vga_.Status().ProgramTime(now_); }
    void Advance(Ticks duration) {
        Gate();
        const Ticks target = now_ + duration;
        if (target < nextEvent_)
            now_ = target;  // the common case of a busy-wait: nothing falls due
        else
            RunUntil(target);
    }
    void DelayMs(unsigned milliseconds) { Advance(Milliseconds(milliseconds)); }

    // Text memory and cursor.
    TextWindow& TextMemory() { return Gate().text; }
    CursorState& Cursor() { return Gate().cursor; }
    std::uint8_t VideoMode() const { return devices_.videoMode; }
    void SetVideoMode(std::uint8_t mode);

    // Keyboard, as the BIOS sees it (see Keyboard). A key read that must wait
    // lets time pass. A second Ctrl-Break while the first still waits halts
    // the program (pc::ProgramHalt, status 255) as soon as the host's service
    // returns: from the next step of virtual time.
    bool KeyAvailable() const { return devices_.keyboard.KeyAvailable(); }
    KeyValue TakeKey() { return Gate().keyboard.TakeKey(); }
    KeyValue WaitForKey();
    void DiscardKeys() { Gate().keyboard.DiscardKeys(); }
    bool TakeBreak() { return Gate().keyboard.TakeBreak(); }
    bool PushKey(KeyValue key) { return Gate().keyboard.PushKey(key); }
    // The host said its input ended for good (see EndOfInputEvent).
    bool InputEnded() const { return devices_.keyboard.InputEnded(); }

    // Speaker.
    void StartTone(int hz) { Sound(hz); }
    void StopTone() { Sound(0); }
    void Bell() { Gate().speaker.Bell(); }

    // Ports and interrupts.
    std::uint8_t PortIn(std::uint16_t port) {
        const int value = ReadBus(port);
        if (value == kStopped) ThrowStop();
        return std::uint8_t(value);
    }
    void PortOut(std::uint16_t port, std::uint8_t value) {
        if (!WriteBus(port, value)) ThrowStop();
    }
    void DisableInterrupts() { Gate().keyboard.DisableInterrupts(); }
    void EnableInterrupts() { Gate().keyboard.EnableInterrupts(); }
    bool InterruptsEnabled() const { return devices_.keyboard.InterruptsEnabled(); }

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
        return ReadPort(port);
    }
    bool WriteBus(std::uint16_t port, std::uint8_t value) noexcept;
    [[noreturn]] void ThrowStop();

    // Reads `port` until the bits under `mask` read `want`, read for read as
    // a loop of PortIn would, and answers the read that found them so
    // (kStopped when the machine stopped on the way). A wait on the status
    // register costs a step for each change of what it looks for, however
    // many reads lie between.
    [[gnu::noinline]] int PollBus(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept;

    // The access as far as the machine can make it on its own: when an event
    // falls due first, or a write commits a text colour, it does nothing and
    // answers kEventDue or false. These never call the host, which in
    // WebAssembly keeps them out of all that a sleep has to unwind.
    static constexpr int kEventDue = StatusRegister::kEventDue;
    [[gnu::always_inline]] int ReadBusQuickly(std::uint16_t port) noexcept {
        if (!IsStatusPort(port)) {
            Gate();
            const Ticks at = now_ + kPortReadCost;
            if (at >= nextEvent_) return kEventDue;
            now_ = at;
            return ReadPort(port);
        }
        return vga_.Status().ReadQuickly(now_, nextEvent_);
    }
    // The common poll, as far as the status register makes it on its own.
    [[gnu::always_inline]] int PollBusQuickly(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept {
        if (!IsStatusPort(port)) return kEventDue;
        return vga_.Status().PollQuickly(now_, nextEvent_, mask, want);
    }
    // Polls one after the other, the bits wanted set and clear by turns (see
    // StatusRegister::PollSeriesQuickly), as far as the status register makes them.
    [[gnu::always_inline]] int PollSeriesQuickly(std::uint16_t port, std::uint8_t mask, int& left) noexcept {
        if (!IsStatusPort(port)) return kEventDue;
        return vga_.Status().PollSeriesQuickly(now_, nextEvent_, mask, left);
    }
    [[gnu::always_inline]] bool WriteBusQuickly(std::uint16_t port, std::uint8_t value) noexcept {
        Gate();
        const Ticks at = now_ + kPortWriteCost;
        if (at >= nextEvent_ || vga_.WriteCommitsATextColour(port)) return false;
        now_ = at;
        WritePort(port, value);
        return true;
    }

    const Vga& VgaState() const { return vga_; }

    // The host's disk, for the file service (OutputFile).
    pc::Disk& Disk() { return Gate().disk; }

private:
    // What the program's services reach, but the VGA, which the ports do.
    struct Devices {
        Devices(Host& host, pc::Disk& disk) : speaker(host), keyboard(speaker), disk(disk) {}
        TextWindow text{};
        CursorState cursor;
        std::uint8_t videoMode = 3;
        Speaker speaker;
        Keyboard keyboard;
        pc::Disk& disk;
    };

    // The one gate: whatever the program does but read the status register,
    // it does at the moment its last read ended read by read, so a poll ends
    // here. Every access the program makes passes it.
    Devices& Gate() noexcept {
        vga_.Status().EndPoll(now_);
        return devices_;
    }

    // The access itself, once its time is paid and the events before it have
    // run (see PortMap). Writes answer the DAC entry they changed, or -1.
    [[gnu::always_inline]] int ReadPort(std::uint16_t port) noexcept {
        switch (DeviceAt(port)) {
            case PortDevice::VgaStatus: return vga_.Status().ReadAt(now_, nextEvent_);
            case PortDevice::Vga: return vga_.Read(port);
            case PortDevice::None: break;
        }
        return kOpenBus;
    }
    [[gnu::always_inline]] int WritePort(std::uint16_t port, std::uint8_t value) noexcept {
        switch (DeviceAt(port)) {
            case PortDevice::Vga: return vga_.Write(port, value);
            case PortDevice::VgaStatus:  // read only
            case PortDevice::None: break;
        }
        return -1;
    }

    // The host's keyboard line.
    void Deliver(const KeyEvent& event) override;
    bool ProgramWaitsForKey() const override;
    bool BreakPending() const override { return devices_.keyboard.BreakPending(); }
    Ticks NextVisibleChange() const override { return beam_.NextVisibleChange(ProgramWaitsForKey()); }

    [[gnu::noinline]] int PollOtherPort(std::uint16_t port, std::uint8_t mask, std::uint8_t want) noexcept;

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

    void Sound(int hz);
    void RunUntil(Ticks target);
    void HandleBeamEvent();
    void BeginRow() noexcept;
    void ServiceHost();
    void NoteNextEvent() noexcept;
    void StopCoasting() noexcept;

    Host& host_;
    Ticks now_ = 0;
    Ticks nextHostService_ = 0;  // everything scheduled at time 0 runs at the first Advance
    Ticks nextEvent_ = 0;        // the sooner of that and the beam's next event
    bool waitingForKey_ = false;
    std::exception_ptr stop_;

    Devices devices_;
    // The status register is kept well away from the clock, which each read
    // of it advances: on a cache line of its own a busy-wait runs some 15%
    // faster (bench/machine_speed). Text memory lies between.
    Vga vga_;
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
