#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/Beam.h"
#include "pc/BiosKeys.h"
#include "pc/Disk.h"
#include "pc/Host.h"
#include "pc/Keyboard.h"
#include "pc/KeyboardLine.h"
#include "pc/TextScreen.h"
#include "pc/Vga.h"
#include "pc/VirtualTime.h"

namespace pc {

// The emulated PC: a clock, and on its bus text memory, the cursor, the
// keyboard, the speaker, the VGA and the beam. Only virtual time drives it;
// the host sees it through frames and the speaker, serves its keyboard, and
// supplies the disk its file service writes to.
class Machine final : private KeyboardLine {
public:
    static constexpr std::size_t kKeyboardCapacity = Keyboard::kCapacity;

    Machine(Host& host, pc::Disk& disk);

    // Clock.
    Ticks Now() const { return now_; }
    void Advance(Ticks duration) {
        const Ticks target = now_ + duration;
        if (target < beam_.NextEvent() && target < nextHostService_)
            now_ = target;  // the common case of a busy-wait: nothing falls due
        else
            RunUntil(target);
    }
    void DelayMs(unsigned milliseconds) { Advance(Milliseconds(milliseconds)); }

    // Text memory and cursor.
    TextWindow& TextMemory() { return text_; }
    CursorState& Cursor() { return cursor_; }
    std::uint8_t VideoMode() const { return videoMode_; }
    void SetVideoMode(std::uint8_t mode);

    // Keyboard, as the BIOS sees it (see Keyboard). A key read that must wait
    // lets time pass. A second Ctrl-Break while the first still waits halts
    // the program (pc::ProgramHalt, status 255) as soon as the host's service
    // returns: from the next step of virtual time.
    bool KeyAvailable() const { return keyboard_.KeyAvailable(); }
    KeyValue TakeKey() { return keyboard_.TakeKey(); }
    KeyValue WaitForKey();
    void DiscardKeys() { keyboard_.DiscardKeys(); }
    bool TakeBreak() { return keyboard_.TakeBreak(); }
    bool PushKey(KeyValue key) { return keyboard_.PushKey(key); }
    // The host said its input ended for good (see EndOfInputEvent).
    bool InputEnded() const { return keyboard_.InputEnded(); }

    // Speaker.
    void StartTone(int hz);
    void StopTone();
    void Bell() { host_.Bell(); }

    // Ports and interrupts.
    std::uint8_t PortIn(std::uint16_t port) {
        // A busy-wait on the status register is most of what a program does
        // here: while nothing falls due and the status holds, a read is this.
        const Ticks target = now_ + kPortReadCost;
        if (port == 0x3DA && target < statusQuietUntil_) {
            now_ = target;
            return status_;
        }
        return PortInAnyway(port);
    }
    void PortOut(std::uint16_t port, std::uint8_t value);
    void DisableInterrupts() { keyboard_.DisableInterrupts(); }
    void EnableInterrupts() { keyboard_.EnableInterrupts(); }
    bool InterruptsEnabled() const { return keyboard_.InterruptsEnabled(); }

    const Vga& VgaState() const { return vga_; }

    // The host's disk, for the file service (OutputFile).
    pc::Disk& Disk() { return disk_; }

private:
    // The host's keyboard line.
    void Deliver(const KeyEvent& event) override;
    bool ProgramWaitsForKey() const override;
    bool BreakPending() const override { return keyboard_.BreakPending(); }
    Ticks NextVisibleChange() const override { return beam_.NextVisibleChange(ProgramWaitsForKey()); }

    void RunUntil(Ticks target);
    std::uint8_t PortInAnyway(std::uint16_t port);
    std::uint8_t InputStatus();
    void NoteQuietUntil();
    void HandleBeamEvent();
    void ServiceHost();

    Host& host_;
    pc::Disk& disk_;
    Ticks now_ = 0;
    Ticks nextHostService_ = 0;  // everything scheduled at time 0 runs at the first Advance
    bool waitingForKey_ = false;

    TextWindow text_{};
    CursorState cursor_;
    std::uint8_t videoMode_ = 3;
    Vga vga_;
    // The status register only changes twice a scan line: it is kept until then.
    // Kept well away from the clock, which each read of it advances: on a cache
    // line of their own a busy-wait runs some 15% faster (bench/machine_speed).
    std::uint8_t status_ = 0;
    Ticks statusValidUntil_ = 0;
    Ticks statusQuietUntil_ = 0;  // the status holds and no event falls due before this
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
