/*
 * Turns the answers in ApplicationForm into a fixed text report, names its file after the board,
 * writes it, and checks or converts a saved one. The table kReport drives both directions:
 * ReportLines walks it to compose the text and WhyNotAnApplicationReport walks it to check a file,
 * so the two agree on order and labels. MakeApplicationFileName has to run once the board name is
 * in and before the instructions or the writing, which both use ApplicationFileName.
 * ShowSendingInstructions registers the report with KeepOnSuddenEnd, and WriteApplicationFile
 * composes it again from the same form.
 */
#include "app/ApplicationFile.h"

#include <array>
#include <string_view>
#include <variant>
#include <vector>

#include "app/ApplicationForm.h"
#include "content/SendingInstructions.h"
#include "pc/Cp437.h"
#include "pc/OutputFile.h"
#include "pc/ProgramHalt.h"
#include "screen/Console.h"
#include "screen/PausePrompt.h"
#include "screen/ShadedText.h"

ShortText ApplicationFileName;

namespace {

constexpr std::size_t kNameCharacters = 8;

// The board name comes from outside: nothing in it may turn the file name into
// a path or smuggle control codes into it.
bool UnsafeInFileName(std::uint8_t character) {
    // Characters above 127 pass: they stay single code page bytes here and become UTF-8 in
    // HostApplicationFileName.
    return character == ' ' || character == '/' || character == '\\' || character < 32 ||
           character == 127;
}

// --- The sending instructions -----------------------------------------------

void WriteInstructionLine(const ShortText& line) {
    WriteShaded(line);
    WriteLineEnd();
}

// --- The report --------------------------------------------------------------

using Form = ApplicationFormRecord;

// A member pointer alone can name a block but not a line in it, so the index, counted from 0,
// travels with it.
struct FreeLine {
    FreeLines Form::*block;
    std::size_t line;
};

// What follows a line's label: nothing, a text, a number, a Y/N letter or one
// line of a free-line block.
using Answer = std::variant<std::monostate, ShortText Form::*, std::int16_t Form::*,
                            std::uint8_t Form::*, FreeLine>;

struct ReportLine {
    std::string_view label;
    Answer answer;
};

// There is no terminating zero, so a view of it must be given the size, as kReport and
// DescribeLabel do.
constexpr std::array<char, 80> kRule = [] {
    std::array<char, 80> rule{};
    rule.fill('\xC4');
    return rule;
}();

// The order here is the order in the file. An entry with {} is a heading or rule without an
// answer. Keep the array's size equal to the number of entries: with too few, the code still
// compiles and the report ends in blank lines. Changing a label or the order makes the checker
// turn down reports saved before the change.
constexpr std::array<ReportLine, 48> kReport = {{
    {"              ShadeMesh International Application", {}},
    {std::string_view(kRule.data(), kRule.size()), {}},
    {"SysOp Handle:            ", &Form::SysopAlias},
    {"SysOp Real Name:         ", &Form::RealName},
    {"SysOp Age:               ", &Form::SysopAge},
    {"SysOp Voice:             ", &Form::VoicePhone},
    {"City/State:              ", &Form::Location},
    {"BBS Name:                ", &Form::BbsName},
    {"BBS Number:              ", &Form::BbsPhone},
    {"BBS Affils:              ", &Form::Affiliations},
    {"BBS Software:            ", &Form::BbsSoftware},
    {"BBS Number of Users:     ", &Form::UserCount},
    {"BBS Calls per Day:       ", &Form::CallsPerDay},
    {"BBS has been up for:     ", &Form::TimeUp},
    {"BBS Hours of Op:         ", &Form::HoursOfOperation},
    {"BBS NUP:                 ", &Form::BbsNup},
    {"BBS Other Nets:          ", &Form::OtherNets},
    {"Front End Mailer:        ", &Form::FrontEndMailer},
    {"Mail Tosser:             ", &Form::MailProcessor},
    {"Computer Type:           ", &Form::ComputerKind},
    {"Storage in Mb:           ", &Form::StorageMb},
    {"Modem Type:              ", &Form::ModemKind},
    {"Modem Protocols:         ", &Form::ModemProtocols},
    {"TIC Support:             ", &Form::TicSupport},
    {"What do they think they are joining:", {}},
    {"  ", FreeLine{&Form::JoiningReason, 0}},
    {"  ", FreeLine{&Form::JoiningReason, 1}},
    {"  ", FreeLine{&Form::JoiningReason, 2}},
    {"BBS Description:", {}},
    {"  ", FreeLine{&Form::BbsDescription, 0}},
    {"  ", FreeLine{&Form::BbsDescription, 1}},
    {"  ", FreeLine{&Form::BbsDescription, 2}},
    {"What can they contribute:", {}},
    {"  ", FreeLine{&Form::Contribution, 0}},
    {"  ", FreeLine{&Form::Contribution, 1}},
    {"  ", FreeLine{&Form::Contribution, 2}},
    {"Necessary Experience:    ", &Form::HasExperience},
    {"Necessary Software:      ", &Form::HasSoftware},
    {"Read the Rules:          ", &Form::ReadRules},
    {"Know about Dismissal:    ", &Form::KnowsDismissal},
    {"Varrik's word is final:  ", &Form::AcceptsFinalWord},
    {"Does their BBS Carry:", {}},
    {"  PD Shit:  ", &Form::CarriesPd},
    {"  XXX GIFs: ", &Form::CarriesGifs},
    {"  Warez:    ", &Form::CarriesWarez},
    {"  Virus:    ", &Form::CarriesVirus},
    {"  H/P/A/C:  ", &Form::CarriesHpac},
    {"  ANSi:     ", &Form::CarriesAnsi},
}};

// Answers follow labels of 25 characters, the carry list's of 12, free lines
// their indent of two.
constexpr bool LabelsLineUp() {
    for (const ReportLine& line : kReport) {
        const std::size_t width = line.label.size();
        // Headings have nothing to line up, so their width is free.
        if (std::holds_alternative<std::monostate>(line.answer)) continue;
        if (std::holds_alternative<FreeLine>(line.answer) ? width != 2 : width != 25 && width != 12)
            return false;
    }
    return true;
}
static_assert(LabelsLineUp());

// Joins several lambdas into one callable, from which std::visit picks by the type held. A new
// alternative in Answer without a matching handler does not compile.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// The table holds member pointers, not values, so the form is read at the moment of this call.
// Numbers are written in decimal, a letter as its single character, and a monostate leaves the
// line as its label.
void AppendAnswer(std::string& line, const Answer& answer) {
    std::visit(Overloaded{
                   [](std::monostate) {},
                   [&](ShortText Form::*text) { line += (ApplicationForm.*text).View(); },
                   [&](std::int16_t Form::*number) { line += std::to_string(ApplicationForm.*number); },
                   [&](std::uint8_t Form::*letter) { line += char(ApplicationForm.*letter); },
                   [&](FreeLine free) { line += (ApplicationForm.*free.block)[free.line].View(); },
               },
               answer);
}

// The report's lines from ApplicationForm, each with its CR LF.
std::vector<std::string> ReportLines() {
    std::vector<std::string> lines;
    for (const ReportLine& entry : kReport) {
        std::string line(entry.label);
        AppendAnswer(line, entry.answer);
        line += "\r\n";
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string ComposeReport(const std::vector<std::string>& lines) {
    std::string report;
    for (const std::string& line : lines) report += line;
    return report;
}

}  // namespace

// Appends to ApplicationFileName without clearing it, so it counts on the name being empty: a
// second call would add a second name behind the first.
void MakeApplicationFileName() {
    const ShortText& board = ApplicationForm.BbsName;
    const std::size_t length = board.Length() < kNameCharacters ? board.Length() : kNameCharacters;
    // "The Dark Tower" is cut to its first eight characters, "The Dark", and becomes "The_Dark";
    // with the ending below, the name is "The_Dark.APP". The ending does not count toward the
    // eight.
    for (std::size_t i = 0; i < length; ++i)
        ApplicationFileName.Append(UnsafeInFileName(board[i]) ? std::uint8_t('_') : board[i]);
    ApplicationFileName.Append(ShortText(".APP"));
}

std::string HostApplicationFileName() {
    std::string name;
    for (std::uint8_t character : ApplicationFileName) {
        if (character < 128)
            name += char(character);
        else
            name += pc::Cp437Utf8(character);
    }
    return name;
}

void ShowSendingInstructions() {
    // Every answer is in: from here on, until it is safely written, the
    // report is kept however the run ends, but for a Ctrl-C, which is the
    // user's own choice.
    const std::string report = ComposeReport(ReportLines());
    // Registered before the first line is shown, so that an end during the output is covered as
    // well as one during the wait for a key.
    pc::KeepOnSuddenEnd(HostApplicationFileName(), report, ApplicationReportInUtf8(report), ApplicationFileNotice());
    try {
        WriteInstructionLine(ShortText(InstructionsBefore));
        WriteInstructionLine(ShortText(InstructionsSendPrefix) + ApplicationFileName +
                             ShortText(InstructionsSendSuffix));
        for (std::string_view line : InstructionsAfter) WriteInstructionLine(ShortText(line));
        ShowPausePrompt(31, 24);
        GetKey();
    } catch (const pc::ProgramHalt& halt) {
        // A halt while input is still open is the user's stop: the kept copy is dropped first, so
        // nothing is written on the way out, and the halt goes on unchanged.
        if (!InputHasEnded()) {
            pc::ForgetSuddenEnd();
            throw;
        }
        // Should this fail, its own halt leaves from here and the one below is not thrown, so the
        // notice does not claim a file that was not written.
        WriteApplicationFile();
        // Exit status and last words are those of the halt that was caught; the notice is new.
        throw pc::ProgramHalt(halt.ExitStatus(), halt.Report(),
                              "the input ended at the sending instructions; " + ApplicationFileNotice());
    }
}

// The report is composed whole first: should the file fail, it is kept
// elsewhere. Each line is still written and checked as it comes. Kept for a
// sudden end since the sending instructions, it is no longer once committed,
// nor once the failure has kept it elsewhere.
void WriteApplicationFile() {
    // The whole text and the single lines come from one call, so the copy handed to OutputFile
    // matches byte for byte what the loop writes.
    const std::vector<std::string> lines = ReportLines();
    const std::string report = ComposeReport(lines);
    pc::OutputFile file(HostApplicationFileName(), report, ApplicationReportInUtf8(report));
    try {
        for (const std::string& line : lines) file.Write(line);
        // Closing stands inside the try because a failure may show up only here, and it needs the
        // same handling as a failed write.
        file.Close();
    } catch (const pc::ProgramHalt&) {
        pc::ForgetSuddenEnd();
        throw;
    }
}

std::string ApplicationFileNotice() {
    return "wrote " + HostApplicationFileName() + " (" + std::to_string(kReport.size()) +
           " lines, code page 437, CR LF)";
}

namespace {

// A label as the reader of a message can make it out: the rule by what it
// is, the others without their padding.
std::string DescribeLabel(std::string_view label) {
    if (label == std::string_view(kRule.data(), kRule.size())) return "the rule of 80 \"─\"";
    // "SysOp Handle:" is shown without the blanks that pad it to 25. For a label of blanks alone,
    // find_last_not_of gives npos, and adding 1 wraps to 0, which leaves an empty text.
    const std::size_t end = label.find_last_not_of(' ');
    return "\"" + ApplicationReportInUtf8(label.substr(0, end + 1)) + "\"";
}

}  // namespace

// Walks the file and the table together, with `at` on the first byte of the current line, and
// returns at the first mismatch. Answers are not checked, only that their label stands before
// them.
std::string WhyNotAnApplicationReport(std::string_view file) {
    std::size_t at = 0;
    for (std::size_t index = 0; index < kReport.size(); ++index) {
        const std::string number = std::to_string(index + 1);
        if (at == file.size()) return index == 0 ? "it is empty" : "it ends after line " + std::to_string(index) +
                                                                        ", and a report has " +
                                                                        std::to_string(kReport.size());
        const std::size_t end = file.find('\n', at);
        if (end == std::string_view::npos) return "line " + number + " does not end in CR LF";
        // The test for end == at comes first: on an empty first line, end - 1 would wrap below
        // zero.
        if (end == at || file[end - 1] != '\r') return "line " + number + " ends in LF alone, not CR LF";
        // The line without its CR LF: for "AB\r\n" at 0, end is 3 and the length is 3 - 1 - 0 = 2.
        const std::string_view line = file.substr(at, end - 1 - at);
        if (line.find('\r') != std::string_view::npos) return "line " + number + " holds a CR of its own";
        const ReportLine& expected = kReport[index];
        const bool labelOnly = std::holds_alternative<std::monostate>(expected.answer);
        // A line without an answer must match its label exactly; one with an answer may go on
        // after it.
        if (labelOnly ? line != expected.label : !line.starts_with(expected.label))
            return "line " + number + (labelOnly ? " should be " : " should begin ") + DescribeLabel(expected.label);
        at = end + 1;
    }
    if (at != file.size()) return "it goes on after line " + std::to_string(kReport.size());
    return "";
}

std::string ApplicationReportInUtf8(std::string_view report) {
    std::string text;
    // A first guess at the room needed; a text with many three-byte characters still grows past
    // it.
    text.reserve(report.size() * 2);
    for (std::size_t i = 0; i < report.size(); ++i) {
        // Skips a CR only when a LF follows, and the LF is then added by the next round. A CR on
        // its own goes through the code page conversion like other bytes.
        if (report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n') continue;
        text += report[i] == '\n' ? std::string_view("\n") : pc::Cp437Utf8(std::uint8_t(report[i]));
    }
    return text;
}
