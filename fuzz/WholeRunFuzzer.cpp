// The whole program on the headless host, fed random keys.
//
// Each byte of the input is a key (see Script): ASCII as typed, then extended
// keys, code page characters, pauses and raw BIOS key values, so that a seed
// of plain text can walk the whole run. The run must end with status 0 and a
// well-formed report, or wait for a key once the keys have run out. A crash, a
// halt, a hang in virtual time or an answer that no field can give (longer
// than an answer holds, or with a character that no field takes) is a finding.
//
// Once the keys have run out, a program that runs on may be polling for a key
// (a pause prompt, the credits) or hung. Whenever its keyboard is empty it is
// given a key, which a poll takes. It is hung if it leaves that key untaken
// for far longer than any fade lasts, takes more of them than it has screens
// that poll, or leaves keys typed ahead untaken for minutes. The report is
// written to the headless host's disk in memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ProgramSequence.h"
#include "app/ProgramState.h"
#include "FuzzInput.h"
#include "host/headless/HeadlessHost.h"
#include "pc/Machine.h"
#include "pc/ProgramHalt.h"
#include "screen/Console.h"
#include "screen/ShortText.h"

namespace {

constexpr pc::Ticks kProbeEvery = pc::Milliseconds(1'000);
constexpr pc::Ticks kProbeUntakenLimit = pc::Milliseconds(20'000);  // far longer than any fade
constexpr pc::Ticks kTypeAheadLimit = pc::Milliseconds(120'000);      // for keys left by the script
constexpr int kProbes = 32;  // far more than the run has screens that poll for a key
constexpr pc::Ticks kPauseStep = pc::Milliseconds(100);

// Extended keys that the program's screens know, and some that they do not.
constexpr std::array<std::uint8_t, 32> kScanCodes = {
    72, 80, 75, 77, 71, 79, 73, 81, 82, 83, 59, 60, 61, 62, 63, 64,
    65, 66, 67, 68, 133, 134, 131, 130, 115, 116, 141, 145, 15, 45, 3, 1,
};

// 0x00-0x7F a character key as a terminal gives it (Enter, Tab, Backspace and
// Escape with their scan codes); 0x80-0x9F an extended key; 0xA0-0xEF the code
// page character of that value; 0xF0-0xFD a pause of 100 ms per step before the
// next key; 0xFE a raw key value from the next two bytes, 0xFF an extended key
// with the next byte as its scan code.
std::vector<headless::ScriptEvent> Script(fuzz::Input& in) {
    std::vector<headless::ScriptEvent> script;
    pc::Ticks at = 0;
    while (!in.Empty()) {
        const std::uint8_t byte = in.Byte();
        pc::KeyValue key;
        if (byte == '\r') key = pc::key::Enter;
        else if (byte == '\t') key = pc::key::Tab;
        else if (byte == '\b') key = pc::key::Backspace;
        else if (byte == 0x1B) key = pc::key::Escape;
        else if (byte < 0x80) key = pc::CharacterKey(byte);
        else if (byte < 0xA0) key = pc::ExtendedKey(kScanCodes[byte - 0x80]);
        else if (byte < 0xF0) key = pc::CharacterKey(byte);
        else if (byte < 0xFE) {
            at += (byte - 0xEF) * kPauseStep;
            continue;
        } else if (byte == 0xFE) key = in.Word();
        else key = pc::ExtendedKey(in.Byte());
        script.push_back({at, {key, false}});
    }
    return script;
}

class Hung {};
class WaitsForKey {};

// The headless host, with probe keys once the script has run out.
class ProbingHost : public headless::HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;

    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) override {
        if (!ScriptDone()) {
            const pc::Ticks next = HeadlessHost::Service(keyboard, now);
            if (!ScriptDone()) return next;
        }
        if (keyboard.ProgramWaitsForKey()) throw WaitsForKey();
        if (machine->KeyAvailable()) {
            if (!untakenSince_) untakenSince_ = now;
            if (now - *untakenSince_ > (probeOut_ ? kProbeUntakenLimit : kTypeAheadLimit)) throw Hung();
        } else {
            untakenSince_.reset();
            probeOut_ = false;
            if (now >= nextProbe_) {
                if (probes_ == kProbes) throw Hung();
                ++probes_;
                keyboard.Deliver({pc::CharacterKey(' '), false});
                probeOut_ = true;
                nextProbe_ = now + kProbeEvery;
            }
        }
        return now + kProbeEvery / 10;
    }
    // A host sees no machine; the fuzzer owns it and lends it to read the buffer.
    const pc::Machine* machine = nullptr;

private:
    pc::Ticks nextProbe_ = 0;
    std::optional<pc::Ticks> untakenSince_;
    bool probeOut_ = false;  // the keys waiting are a probe, not the script's
    int probes_ = 0;
};

// --- The report --------------------------------------------------------------------

enum class Answer { None, Text, Number, Letter, FreeLine };

struct Line {
    std::string_view label;
    Answer answer = Answer::None;
    int maximum = 0;  // a number's
};

// A field's length limits its cursor, not its answer: with Home or Left a user
// types on into an answer that is already as long as the field, up to all that
// an answer holds. Every character a field takes is 28 or over.
constexpr std::size_t kAnswerCapacity = ShortText::kMaxLength;
constexpr unsigned char kFirstTypedCharacter = 28;

const std::string kRule(80, '\xC4');

// The report's lines, and the answers that may follow their labels.
const std::array<Line, 48> kReport = {{
    {"              ShadeMesh International Application"},
    {kRule},
    {"SysOp Handle:            ", Answer::Text},
    {"SysOp Real Name:         ", Answer::Text},
    {"SysOp Age:               ", Answer::Number, 100},
    {"SysOp Voice:             ", Answer::Text},
    {"City/State:              ", Answer::Text},
    {"BBS Name:                ", Answer::Text},
    {"BBS Number:              ", Answer::Text},
    {"BBS Affils:              ", Answer::Text},
    {"BBS Software:            ", Answer::Text},
    {"BBS Number of Users:     ", Answer::Number, 999},
    {"BBS Calls per Day:       ", Answer::Number, 999},
    {"BBS has been up for:     ", Answer::Text},
    {"BBS Hours of Op:         ", Answer::Text},
    {"BBS NUP:                 ", Answer::Text},
    {"BBS Other Nets:          ", Answer::Text},
    {"Front End Mailer:        ", Answer::Text},
    {"Mail Tosser:             ", Answer::Text},
    {"Computer Type:           ", Answer::Text},
    {"Storage in Mb:           ", Answer::Number, 9999},
    {"Modem Type:              ", Answer::Text},
    {"Modem Protocols:         ", Answer::Text},
    {"TIC Support:             ", Answer::Letter},
    {"What do they think they are joining:"},
    {"  ", Answer::FreeLine},
    {"  ", Answer::FreeLine},
    {"  ", Answer::FreeLine},
    {"BBS Description:"},
    {"  ", Answer::FreeLine},
    {"  ", Answer::FreeLine},
    {"  ", Answer::FreeLine},
    {"What can they contribute:"},
    {"  ", Answer::FreeLine},
    {"  ", Answer::FreeLine},
    {"  ", Answer::FreeLine},
    {"Necessary Experience:    ", Answer::Letter},
    {"Necessary Software:      ", Answer::Letter},
    {"Read the Rules:          ", Answer::Letter},
    {"Know about Dismissal:    ", Answer::Letter},
    {"Varrik's word is final:  ", Answer::Letter},
    {"Does their BBS Carry:"},
    {"  PD Shit:  ", Answer::Letter},
    {"  XXX GIFs: ", Answer::Letter},
    {"  Warez:    ", Answer::Letter},
    {"  Virus:    ", Answer::Letter},
    {"  H/P/A/C:  ", Answer::Letter},
    {"  ANSi:     ", Answer::Letter},
}};

bool AnswerFits(std::string_view answer, const Line& line) {
    switch (line.answer) {
        case Answer::None: return answer.empty();
        case Answer::Letter: return answer == "Y" || answer == "N";
        case Answer::Number: {
            if (answer.empty() || answer.size() > 5) return false;
            int value = 0;
            for (char c : answer) {
                if (c < '0' || c > '9') return false;
                value = value * 10 + (c - '0');
            }
            return value <= line.maximum && std::to_string(value) == answer;
        }
        case Answer::Text:
        case Answer::FreeLine:
            if (line.answer == Answer::Text && answer.empty()) return false;
            if (answer.size() > kAnswerCapacity) return false;
            for (char c : answer)
                if (static_cast<unsigned char>(c) < kFirstTypedCharacter) return false;
            return true;
    }
    return false;
}

void CheckReport(const std::string& report) {
    std::size_t at = 0;
    for (std::size_t index = 0; index < kReport.size(); ++index) {
        const std::size_t end = report.find("\r\n", at);
        if (end == std::string::npos) fuzz::Fail("the report has " + std::to_string(index) + " lines");
        const std::string_view line = std::string_view(report).substr(at, end - at);
        const Line& expected = kReport[index];
        if (!line.starts_with(expected.label) || !AnswerFits(line.substr(expected.label.size()), expected))
            fuzz::Fail("report line " + std::to_string(index + 1) + ": " + fuzz::Hex(std::string(line)));
        at = end + 2;
    }
    if (at != report.size()) fuzz::Fail("the report runs on past its 48 lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    ProbingHost host(Script(in));
    host.KeepFrames(false);
    pc::Machine machine(host, host.Disk());
    host.machine = &machine;
    pc::MachineScope scope(machine);
    bool ended = false;
    try {
        machine.Advance(0);
        ResetProgramState();
        InitConsole();
        const int status = RunProgram();
        if (status != 0) fuzz::Fail("the run ended with status " + std::to_string(status));
        ended = true;
    } catch (const WaitsForKey&) {
    } catch (const Hung&) {
        fuzz::Fail("the program runs on, taking no key, at " + std::to_string(pc::ToMilliseconds(machine.Now())) +
                   " ms of virtual time");
    } catch (const pc::ProgramHalt& halt) {
        fuzz::Fail("the run halted with status " + std::to_string(halt.ExitStatus()) + ": " + halt.Report());
    }
    // Whatever is there is a whole report: never half of one, nor anything else.
    const std::map<std::string, std::string>& files = host.Disk().Files();
    if (files.size() > 1 || (ended && files.empty()) || host.Disk().Unfinished() != 0)
        fuzz::Fail("the run left " + std::to_string(files.size()) + " files and " +
                   std::to_string(host.Disk().Unfinished()) + " unfinished, not one report");
    for (const auto& file : files) CheckReport(file.second);
    return 0;
}
