#pragma once

#include <array>
#include <cstddef>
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

// The colour text window at B800h: 32 KB, of which a frame shows the first
// kTextMemoryBytes (80x25). What is written past row 25 stays in memory unseen.
inline constexpr std::size_t kTextWindowBytes = 0x8000;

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
    std::array<std::uint8_t, kTextWindowBytes>& TextMemory() { return text_; }
    CursorState& Cursor() { return cursor_; }
    std::uint8_t VideoMode() const { return videoMode_; }
    void SetVideoMode(std::uint8_t mode);

    // Keyboard, as the BIOS sees it. A key read that must wait lets time pass.
    bool KeyAvailable() const { return !keys_.empty(); }
    KeyValue TakeKey();
    KeyValue WaitForKey();
    void DiscardKeys();
    bool TakeBreak();

    // What a keyboard gives the BIOS: a key for its buffer, or Ctrl-Break. A
    // key that finds the buffer full is lost, and the bell rings once for all
    // that are lost before the program has taken every key that was kept. A
    // second Ctrl-Break while the first is still waiting for the program to
    // look halts the program (pc::ProgramHalt, status 255) as soon as the
    // host's service returns: from the next step of virtual time.
    bool PushKey(KeyValue key);
    void RequestBreak();

    // Speaker.
    void StartTone(int hz);
    void StopTone();
    int Tone() const { return toneHz_; }
    void Bell();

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
    void DisableInterrupts() { interruptsEnabled_ = false; }
    void EnableInterrupts();
    bool InterruptsEnabled() const { return interruptsEnabled_; }

    const Vga& VgaState() const { return vga_; }

private:
    // The host's keyboard line.
    void Deliver(const KeyEvent& event) override;
    bool ProgramWaitsForKey() const override;
    bool BreakPending() const override { return breakPending_; }
    Ticks NextVisibleChange() const override;

    void RunUntil(Ticks target);
    std::uint8_t PortInAnyway(std::uint16_t port);
    std::uint8_t InputStatus();
    void NoteQuietUntil();
    void HandleBeamEvent();
    void BeginRow(int row);
    void EndPicture();
    void ShowCurrentState();
    void Hand(const Frame& frame);
    void ServiceHost();
    void RecordColourChange(std::uint8_t dacEntry);

    Host& host_;
    Ticks now_ = 0;
    Ticks nextHostService_ = 0;
    Ticks nextBeamEvent_ = 0;
    int beamEventIndex_ = 0;  // 0..24: row starts, 25: end of picture
    std::uint64_t frameNumber_ = 0;
    Frame frame_;             // the one the beam is drawing
    bool cursorMet_ = false;  // the beam has met the cursor on its row in frame_
    Frame presented_;         // the last one handed to the host

    std::array<std::uint8_t, kTextWindowBytes> text_{};
    CursorState cursor_;
    std::uint8_t videoMode_ = 3;

    std::deque<KeyValue> keys_;
    bool overflowRung_ = false;  // the bell for this burst of lost keys has rung
    std::vector<KeyValue> keysHeldByInterruptMask_;
    bool breakHeldByInterruptMask_ = false;
    bool breakPending_ = false;
    bool breakAgain_ = false;  // a second break while one waited: halt at the next step of time
    bool waitingForKey_ = false;

    // The status register only changes twice a scan line: it is kept until then.
    std::uint8_t status_ = 0;
    Ticks statusValidUntil_ = 0;
    Ticks statusQuietUntil_ = 0;  // the status holds and no event falls due before this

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
