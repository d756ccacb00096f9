#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/HeadlessHost.h"
#include "pc/Machine.h"

// A piece of a key script: one key, several, or a Ctrl-Break, each at a virtual
// time. Without a time a key is type-ahead, waiting from the start.
struct ScriptPart {
    ScriptPart(pc::KeyValue key) : events{{0, {key, false}}} {}
    explicit ScriptPart(std::vector<headless::ScriptEvent> list) : events(std::move(list)) {}
    std::vector<headless::ScriptEvent> events;
};

ScriptPart Keys(std::string_view typed);
ScriptPart Break();
ScriptPart EndOfInput();  // the host's input gone for good: a hang-up, a closed window
ScriptPart At(double milliseconds, ScriptPart part);
// The parts one after another, `gap` milliseconds apart from time 0: keys
// typed one by one, each after the program has dealt with the one before.
std::vector<ScriptPart> Spaced(double gap, std::initializer_list<ScriptPart> parts);

// What the test reads back of the screen, positions 1-based.
class ScreenView {
public:
    explicit ScreenView(const std::uint8_t* text, const pc::CursorState& cursor)
        : text_(text), cursor_(cursor) {}
    // What a logged frame showed.
    explicit ScreenView(const pc::Frame& frame)
        : text_(frame.text.data()),
          cursor_{frame.cursorColumn, frame.cursorRow, frame.cursorShape} {}

    std::uint8_t Character(int row, int column) const;
    std::uint8_t Attribute(int row, int column) const;
    std::string Text(int row, int column, int length) const;
    std::string Row(int row) const;  // all 80 characters
    std::string RowTrimmed(int row) const;
    int CursorColumn() const { return cursor_.column + 1; }
    int CursorRow() const { return cursor_.row + 1; }
    std::uint16_t CursorShape() const { return cursor_.shape; }
    std::string Dump() const;  // the 25 rows, cursor marked, to read in a failing test

private:
    const std::uint8_t* text_;
    pc::CursorState cursor_;
};

// Every colour of every row black: nothing of the frame can be seen.
bool FrameIsDark(const pc::Frame& frame);

// One headless run of the program, or of a piece of it: a fresh machine made
// current, the program's globals reset and the console made ready.
class HeadlessRun {
public:
    HeadlessRun(std::initializer_list<ScriptPart> script = {});
    explicit HeadlessRun(const std::vector<ScriptPart>& script);
    // The same on another disk than the host's memory (real files, say).
    explicit HeadlessRun(pc::Disk& disk, std::initializer_list<ScriptPart> script = {});
    ~HeadlessRun();

    ScreenView Screen() const;
    pc::Machine& Machine() { return *machine_; }
    headless::HeadlessHost& Host() { return *host_; }
    headless::MemoryDisk& Disk() { return host_->Disk(); }
    const std::vector<pc::Frame>& Frames() const { return host_->Frames(); }
    const pc::DacTable& Dac() const { return machine_->VgaState().Dac(); }
    pc::Ticks Now() const { return machine_->Now(); }
    double NowMs() const { return pc::ToMilliseconds(machine_->Now()); }
    int Beeps() const;  // 300 Hz tones started

    // Runs the whole program; returns its exit status, a halt included.
    int RunProgramToEnd();
    const std::string& HaltReport() const { return haltReport_; }
    const std::string& HaltNotice() const { return haltNotice_; }

private:
    void Start(const std::vector<ScriptPart>& script, pc::Disk* disk);

    std::unique_ptr<headless::HeadlessHost> host_;
    std::unique_ptr<pc::Machine> machine_;
    std::unique_ptr<pc::MachineScope> scope_;
    std::string haltReport_;
    std::string haltNotice_;
};
