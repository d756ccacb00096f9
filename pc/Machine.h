#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "pc/BiosKeys.h"
#include "pc/CursorShape.h"
#include "pc/Frame.h"
#include "pc/Host.h"
#include "pc/KeyboardLine.h"
#include "pc/Vga.h"
#include "pc/VirtualTime.h"

namespace pc {

struct CursorState {
    int column = 0;  // 0-based
    int row = 0;
    std::uint16_t shape = 0x0607;
    bool Visible() const { return CursorScanLines(shape).has_value(); }
};

// The emulated PC: text memory, cursor, keyboard, speaker, VGA and clock. Only
// virtual time drives it; the host sees it through frames and the speaker.
class Machine final : private KeyboardLine {
public:
    static constexpr std::size_t kKeyboardCapacity = 4096;

    explicit Machine(Host& host);

    // Clock.
    Ticks Now() const { return now_; }
    void Advance(Ticks duration) {
        const Ticks target = now_ + duration;
        if (target < nextBeamEvent_ && target < nextHostService_)
            now_ = target;  // the common case of a busy-wait: nothing falls due
        else
            RunUntil(target);
    }
    void DelayMs(unsigned milliseconds) { Advance(Milliseconds(milliseconds)); }

    // Text memory and cursor.
    std::array<std::uint8_t, kTextMemoryBytes>& TextMemory() { return text_; }
    CursorState& Cursor() { return cursor_; }
    std::uint8_t VideoMode() const { return videoMode_; }
    void SetVideoMode(std::uint8_t mode);

    // Keyboard, as the BIOS sees it. A key read that must wait lets time pass.
    bool KeyAvailable() const { return !keys_.empty(); }
    KeyValue TakeKey();
    KeyValue WaitForKey();
    void DiscardKeys() { keys_.clear(); }
    bool TakeBreak();

    // What a keyboard gives the BIOS: a key for its buffer, or Ctrl-Break.
    bool PushKey(KeyValue key);
    void RequestBreak();

    // Speaker.
    void StartTone(int hz);
    void StopTone();
    int Tone() const { return toneHz_; }
    void Bell();

    // Ports and interrupts.
    std::uint8_t PortIn(std::uint16_t port);
    void PortOut(std::uint16_t port, std::uint8_t value);
    void DisableInterrupts() { interruptsEnabled_ = false; }
    void EnableInterrupts();
    bool InterruptsEnabled() const { return interruptsEnabled_; }

    const Vga& VgaState() const { return vga_; }

private:
    // The host's keyboard line.
    void Deliver(const KeyEvent& event) override;
    bool ProgramWaitsForKey() const override;
    bool BreakPending() const override { return breakPending_; }

    void RunUntil(Ticks target);
    std::uint8_t InputStatus();
    void HandleBeamEvent();
    void ServiceHost();
    void BeginFrameIfNeeded();
    void RecordColourChange(std::uint8_t dacEntry);

    Host& host_;
    Ticks now_ = 0;
    Ticks nextHostService_ = 0;
    Ticks nextBeamEvent_ = 0;
    int beamEventIndex_ = 0;  // 0..24: row starts, 25: end of picture
    std::uint64_t frameNumber_ = 0;
    Frame frame_;

    std::array<std::uint8_t, kTextMemoryBytes> text_{};
    CursorState cursor_;
    std::uint8_t videoMode_ = 3;

    std::deque<KeyValue> keys_;
    std::vector<KeyValue> keysHeldByInterruptMask_;
    bool breakHeldByInterruptMask_ = false;
    bool breakPending_ = false;
    bool waitingForKey_ = false;

    // The status register only changes twice a scan line: it is kept until then.
    std::uint8_t status_ = 0;
    Ticks statusValidUntil_ = 0;

    int toneHz_ = 0;
    bool interruptsEnabled_ = true;
    Vga vga_;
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
