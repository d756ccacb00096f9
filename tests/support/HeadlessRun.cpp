/*
 * Runs the program with a scripted keyboard and no real display, and lets a test read back what it
 * did. The free functions build script parts, which Start joins into one event list for the host.
 * Start also makes the machine, makes it current and prepares the console, so every constructor
 * goes through it before RunProgramToEnd can be called. ScreenView decodes text memory, either the
 * machine's or that of a logged frame.
 */
#include "tests/support/HeadlessRun.h"

#include "app/ProgramSequence.h"
#include "app/ProgramState.h"
#include "pc/ProgramHalt.h"
#include "screen/Console.h"

ScriptPart Keys(std::string_view typed) {
    std::vector<headless::ScriptEvent> events;
    for (char c : typed) events.push_back({0, {pc::CharacterKey(std::uint8_t(c)), false}});
    return ScriptPart(std::move(events));
}

ScriptPart Break() { return ScriptPart(std::vector<headless::ScriptEvent>{{0, pc::BreakEvent}}); }
ScriptPart EndOfInput() { return ScriptPart(std::vector<headless::ScriptEvent>{{0, pc::EndOfInputEvent}}); }

ScriptPart At(double milliseconds, ScriptPart part) {
    // Every event in the part gets this one time in place of its own, so a whole word passed here
    // arrives at once.
    for (auto& event : part.events) event.at = pc::Ticks(milliseconds * pc::kTicksPerMillisecond);
    return part;
}

std::vector<ScriptPart> Spaced(double gap, std::initializer_list<ScriptPart> parts) {
    std::vector<ScriptPart> spaced;
    // The size is read before the part is added: with a gap of 100, three parts land at 0, 100 and
    // 200 ms.
    for (const ScriptPart& part : parts) spaced.push_back(At(gap * double(spaced.size()), part));
    return spaced;
}

bool FrameIsDark(const pc::Frame& frame) {
    for (const auto& row : frame.rowColours)
        for (const pc::Rgb& colour : row)
            if (colour != pc::Rgb{}) return false;
    return true;
}

std::uint8_t ScreenView::Character(int row, int column) const {
    // A cell is two bytes, character then attribute. Row 2, column 3 on 80 columns gives (1 * 80 +
    // 2) * 2 = 164, with its attribute at 165. Both positions must lie on the screen.
    return text_[((row - 1) * pc::kScreenColumns + column - 1) * 2];
}

std::uint8_t ScreenView::Attribute(int row, int column) const {
    return text_[((row - 1) * pc::kScreenColumns + column - 1) * 2 + 1];
}

std::string ScreenView::Text(int row, int column, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text.push_back(char(Character(row, column + i)));
    return text;
}

std::string ScreenView::Row(int row) const { return Text(row, 1, pc::kScreenColumns); }

std::string ScreenView::RowTrimmed(int row) const {
    std::string text = Row(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string ScreenView::Dump() const {
    std::string dump = "\n";
    for (int row = 1; row <= pc::kScreenRows; ++row) {
        std::string line = Row(row);
        for (char& c : line)
            if (std::uint8_t(c) < 0x20 || std::uint8_t(c) >= 0x7F) c = '?';
        if (row == CursorRow()) {
            line.append("   <- cursor at column ");
            line.append(std::to_string(CursorColumn()));
        }
        if (row < 10) dump.push_back(' ');
        dump.append(std::to_string(row));
        dump.push_back('|');
        dump.append(line);
        dump.push_back('\n');
    }
    return dump;
}

HeadlessRun::HeadlessRun(std::initializer_list<ScriptPart> script)
    : HeadlessRun(std::vector<ScriptPart>(script)) {}

HeadlessRun::HeadlessRun(const std::vector<ScriptPart>& script) { Start(script, nullptr); }

HeadlessRun::HeadlessRun(pc::Disk& disk, std::initializer_list<ScriptPart> script) {
    Start(std::vector<ScriptPart>(script), &disk);
}

void HeadlessRun::Start(const std::vector<ScriptPart>& script, pc::Disk* disk) {
    std::vector<headless::ScriptEvent> events;
    for (const ScriptPart& part : script)
        events.insert(events.end(), part.events.begin(), part.events.end());
    // The order matters: the machine refers to the host, and the scope needs the machine.
    host_ = std::make_unique<headless::HeadlessHost>(std::move(events));
    machine_ = std::make_unique<pc::Machine>(*host_, disk ? *disk : host_->Disk());
    scope_ = std::make_unique<pc::MachineScope>(*machine_);
    machine_->Advance(0);
    ResetProgramState();
    InitConsole();
}

HeadlessRun::~HeadlessRun() = default;

ScreenView HeadlessRun::Screen() const {
    // The view points at the characters but copies the cursor, so take a new one after the program
    // has run on.
    return ScreenView(machine_->TextMemory().data(), machine_->Cursor());
}

int HeadlessRun::Beeps() const {
    int beeps = 0;
    for (const auto& tone : host_->Tones()) beeps += tone.hz == 300;
    return beeps;
}

int HeadlessRun::RunProgramToEnd() {
    try {
        return RunProgram();
    } catch (const pc::ProgramHalt& halt) {
        // Only a halt fills these two texts; after a normal return they are left as they were.
        haltReport_ = halt.Report();
        haltNotice_ = halt.Notice();
        return halt.ExitStatus();
    }
}
